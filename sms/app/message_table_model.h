#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "store/db.h"

namespace textpost {

// Read-only table over rows of sms_mess (or sms_getmess): shows the chosen row columns under the given headers.
class MessageTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  MessageTableModel(QStringList headers, QList<int> columns, QObject* parent = nullptr);

  void setRows(QList<Row> rows);
  const QList<Row>& rows() const { return rows_; }
  // Row index whose first column (the key) equals key, or -1.
  int indexOfKey(const QString& key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList headers_;
  QList<int> columns_;
  QList<Row> rows_;
};

}  // namespace textpost
