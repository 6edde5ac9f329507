#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>

#include "sms/service/status_refresh.h"

namespace textpost {

// Read-only table over message rows: shows the chosen columns under the given headers. The rows are
// either all in memory (setRows) or a list read a page at a time as the view shows them
// (setPaged), a few pages kept until the list is set again.
class MessageTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kPageRows = 256;
  static constexpr int kPagesKept = 32;

  MessageTableModel(QStringList headers, QList<sms::LiveColumn> columns, QObject* parent = nullptr);

  void setRows(QList<store::SmsMessage> rows);
  void setPaged(sms::MessageRows rows);
  // The row shown at this index; empty beyond the rows, or when its page cannot be read (the
  // reason goes to the log once per list).
  store::SmsMessage rowAt(int row) const;
  // Row index whose fid equals key, or -1.
  int indexOfKey(const QString& key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const QList<store::SmsMessage>* pageOf(int row) const;

  QStringList headers_;
  QList<sms::LiveColumn> columns_;
  QList<store::SmsMessage> rows_;
  bool paged_ = false;
  sms::MessageRows pagedRows_;
  mutable QHash<int, QList<store::SmsMessage>> pages_;
  // Pages that could not be read: tried again when the list is set again, not at every paint.
  mutable QSet<int> failed_;
};

}  // namespace textpost
