#include "common/file_chooser.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace common {
namespace {

// Type and icon from the file's name only (the MIME database's extension globs): never opens the file.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
    const QIcon themed = QIcon::fromTheme(mimeOf(info).iconName());
    return themed.isNull() ? icon(QAbstractFileIconProvider::File) : themed;
  }

  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("文件夹");
    const QMimeType mime = mimeOf(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  static QMimeType mimeOf(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  }
};

// As the desktop shows sizes in Chinese: "512 字节", "2.0 KB" (Qt's own gives "KiB" or "kB").
QString sizeText(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = bytes / 1024.0;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

// The file model writes sizes and dates in the machine's locale (English under C.UTF-8): written
// again here in the programs' own.
class ChineseColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case 1:
        if (files->isDir(source)) return QString();
        return sizeText(files->size(source));
      case 3: return files->lastModified(source).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
      default: return QIdentityProxyModel::data(index, role);
    }
  }
};

struct IconProviderHolder : QObject {
  using QObject::QObject;
  NameOnlyIconProvider provider;
};

QString startFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath();
}

}  // namespace

QFileDialog* makeFileChooser(QWidget* parent, const QString& caption, const QString& filter) {
  // Made on the root folder (no database there) so that Qt's default provider never lists the
  // program's folder before ours is in place; the desktop's own dialog runs code of its own that
  // reads files, so it is never used.
  auto* dialog = new QFileDialog(parent, caption, QDir::rootPath(), filter);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The dialog does not own its provider. Held by a child made after the dialog's file model,
  // it is deleted after that model (children go in the order they were made), whose thread
  // may still be asking it.
  auto* holder = new IconProviderHolder(dialog);
  dialog->setIconProvider(&holder->provider);
  dialog->setProxyModel(new ChineseColumns(dialog));
  dialog->setDirectory(startFolder());
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setObjectName(QStringLiteral("FileChooser"));
  return dialog;
}

QString chooseFileToRead(QWidget* parent, const QString& caption, const QString& filter) {
  QFileDialog* dialog = makeFileChooser(parent, caption, filter);
  QString chosen;
  if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    chosen = dialog->selectedFiles().first();
  delete dialog;
  return chosen;
}

}  // namespace common
