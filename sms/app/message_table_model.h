#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "sms/service/status_refresh.h"

namespace textpost {

// Read-only table over message rows: shows the chosen columns under the given headers.
class MessageTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  MessageTableModel(QStringList headers, QList<sms::LiveColumn> columns, QObject* parent = nullptr);

  void setRows(QList<store::SmsMessage> rows);
  const QList<store::SmsMessage>& rows() const { return rows_; }
  // Row index whose fid equals key, or -1.
  int indexOfKey(const QString& key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList headers_;
  QList<sms::LiveColumn> columns_;
  QList<store::SmsMessage> rows_;
};

}  // namespace textpost
