#include "store/secret.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

#include "store/config.h"

namespace secret {
namespace {

const QString kMarker = QStringLiteral("sealed1:");

void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

QByteArray machineKey(const QString& keyFile) {
  if (sodium_init() < 0) fail(QStringLiteral("libsodium cannot start"));
  QFile f(keyFile);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read key file %1").arg(keyFile));
    QByteArray key = f.readAll();
    if (key.size() != crypto_secretbox_KEYBYTES) fail(QStringLiteral("key file %1 is damaged").arg(keyFile));
    return key;
  }
  QDir().mkpath(QFileInfo(keyFile).absolutePath());
  QByteArray key(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(key.data(), size_t(key.size()));
  const mode_t old = umask(077);
  const bool ok = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(key) == key.size();
  umask(old);
  f.close();
  if (!ok) fail(QStringLiteral("cannot create key file %1").arg(keyFile));
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return key;
}

}  // namespace

QString defaultKeyFile() {
  const QString env = qEnvironmentVariable("PARLOUR_KEY_FILE");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/parlour/machine.key");
}

bool isProtected(const QString& stored) { return stored.startsWith(kMarker); }

QString protect(const QString& plain, const QString& keyFile) {
  const QByteArray key = machineKey(keyFile);
  const QByteArray msg = plain.toUtf8();
  QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
                        size_t(msg.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
  return kMarker + QString::fromLatin1(box.toBase64());
}

QString unprotect(const QString& stored, const QString& keyFile) {
  if (!isProtected(stored)) return stored;
  const QByteArray box = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
  if (box.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
    fail(QStringLiteral("protected value is damaged"));
  const QByteArray key = machineKey(keyFile);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  QByteArray msg(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(msg.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                 reinterpret_cast<const unsigned char*>(key.constData())) != 0)
    fail(QStringLiteral("protected value does not open with this machine's key"));
  return QString::fromUtf8(msg);
}

QString readKey(const IniFile& ini, const QString& key, const QString& keyFile) {
  return unprotect(ini.read(key), keyFile);
}

void writeKey(IniFile& ini, const QString& key, const QString& plain, const QString& keyFile) {
  ini.write(key, protect(plain, keyFile));
}

}  // namespace secret
