/*
 * Adapts a list of message rows to Qt's table model interface: columns and headers are fixed at
 * construction, rows are replaced as a whole, and a cell's text is worked out when a view asks for
 * it.
 */
#include "sms/app/message_table_model.h"

namespace textpost {

MessageTableModel::MessageTableModel(QStringList headers, QList<sms::LiveColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), columns_(std::move(columns)) {}

void MessageTableModel::setRows(QList<store::SmsMessage> rows) {
  // The swap sits between the two reset calls so that attached views drop their indexes into the
  // old rows.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int MessageTableModel::indexOfKey(const QString& key) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].fid == key) return i;
  return -1;
}

int MessageTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int MessageTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant MessageTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return sms::columnText(rows_.at(index.row()), columns_.at(index.column()));
}

QVariant MessageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // value() gives an empty string for a section past the end of the headers, where at() would
  // assert.
  if (orientation == Qt::Horizontal) return headers_.value(section);
  return section + 1;
}

}  // namespace textpost
