#include "sms/app/message_table_model.h"

#include "common/log.h"

namespace textpost {

MessageTableModel::MessageTableModel(QStringList headers, QList<sms::LiveColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), columns_(std::move(columns)) {}

void MessageTableModel::setRows(QList<store::SmsMessage> rows) {
  beginResetModel();
  paged_ = false;
  pagedRows_ = {};
  pages_.clear();
  failed_.clear();
  rows_ = std::move(rows);
  endResetModel();
}

void MessageTableModel::setPaged(sms::MessageRows rows) {
  beginResetModel();
  paged_ = true;
  rows_.clear();
  pagedRows_ = std::move(rows);
  pages_.clear();
  failed_.clear();
  endResetModel();
}

const QList<store::SmsMessage>* MessageTableModel::pageOf(int row) const {
  const int page = row / kPageRows;
  if (const auto it = pages_.constFind(page); it != pages_.constEnd()) return &*it;
  if (failed_.contains(page)) return nullptr;
  try {
    QList<store::SmsMessage> rows = pagedRows_.page(page * kPageRows, kPageRows);
    if (pages_.size() >= kPagesKept) pages_.clear();
    return &*pages_.insert(page, std::move(rows));
  } catch (const std::exception& e) {
    if (failed_.isEmpty()) qCWarning(lcTextpost) << "message list: rows not read:" << e.what();
    failed_.insert(page);
    return nullptr;
  }
}

store::SmsMessage MessageTableModel::rowAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  if (!paged_) return rows_.at(row);
  const QList<store::SmsMessage>* page = pageOf(row);
  // A page may come back shorter when rows went since the count: those stay empty until the list is set again.
  return page ? page->value(row % kPageRows) : store::SmsMessage{};
}

int MessageTableModel::indexOfKey(const QString& key) const {
  if (paged_) {
    try {
      return pagedRows_.positionOf(key);
    } catch (const std::exception& e) {
      qCWarning(lcTextpost) << "message list: row not found:" << e.what();
      return -1;
    }
  }
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_[i].fid == key) return i;
  return -1;
}

int MessageTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return paged_ ? pagedRows_.count() : int(rows_.size());
}

int MessageTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant MessageTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return sms::columnText(rowAt(index.row()), columns_.at(index.column()));
}

QVariant MessageTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // value() gives an empty string for a section past the end of the headers, where at() would
  // assert.
  if (orientation == Qt::Horizontal) return headers_.value(section);
  return section + 1;
}

}  // namespace textpost
