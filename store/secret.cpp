/*
 * Seals text with libsodium's secretbox under a key kept in its own file, and makes keyed digests
 * with the same key. Sealed values are marked base64 strings, which the ini file helpers store and
 * read back. Sealing, opening and digests all get the key through one loader, which makes a
 * missing key file for sealing and digests but refuses to for opening. A config path has to be
 * registered before the default key path is asked for, or the program's own folder is used.
 */
#include "store/secret.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <stdexcept>

#include "store/config.h"
#include "store/file_write.h"

namespace store {

namespace secret {
namespace {

const QString kMarker = QStringLiteral("sealed1:");

void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

enum class KeyUse { Open, Seal };

// The key; made when sealing finds none. Opening never makes one: a new key opens nothing.
QByteArray machineKey(const QString& keyFile, KeyUse use) {
  // sodium_init returns 1 when it has already run, so repeated calls pass and only a negative
  // result is a failure.
  if (sodium_init() < 0) fail(QStringLiteral("libsodium cannot start"));
  const QByteArray path = QFile::encodeName(keyFile);
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) {
    // Any permission for others, or write or execute for the group, is refused: 0600 and 0640
    // pass, 0644 fails on its last digit.
    if (st.st_mode & (S_IRWXO | S_IWGRP | S_IXGRP))
      fail(QStringLiteral("key file %1 is open to others (mode %2); only its owner may write it and its group read "
                          "it: chmod 600 or 640")
               .arg(keyFile)
               .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read key file %1: %2").arg(keyFile, f.errorString()));
    QByteArray key = f.readAll();
    // The file holds the raw key bytes and nothing else, so even a trailing newline makes it count
    // as damaged.
    if (key.size() != crypto_secretbox_KEYBYTES) fail(QStringLiteral("key file %1 is damaged").arg(keyFile));
    return key;
  }
  if (use == KeyUse::Open)
    fail(QStringLiteral("key file %1 is missing; the value was sealed with a key this machine no longer has: "
                        "enter the password again in the send settings")
             .arg(keyFile));
  const QString folder = QFileInfo(keyFile).absolutePath();
  if (!QDir().mkpath(folder)) fail(QStringLiteral("cannot make the folder %1 for the key file").arg(folder));
  QByteArray key(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(key.data(), size_t(key.size()));
  file_write::Options owner;
  owner.mode = 0600;
  owner.keepMode = false;
  owner.mustBeNew = true;  // a key another program made meanwhile wins: values it sealed must open
  try {
    file_write::replace(keyFile, key, owner);
  } catch (const file_write::Exists&) {
    // Reading with Open ends the recursion: it returns the key that won or throws, and never tries
    // to make another.
    return machineKey(keyFile, KeyUse::Open);
  }
  return key;
}

}  // namespace

static QString& keyFolder() {
  static QString folder;
  return folder;
}

QString defaultKeyFile() {
  // The environment variable wins over the folder set by keyBeside.
  const QString env = qEnvironmentVariable("PARLOUR_KEY_FILE");
  if (!env.isEmpty()) return env;
  const QString folder = keyFolder().isEmpty() ? QCoreApplication::applicationDirPath() : keyFolder();
  return QDir(folder).filePath(QStringLiteral("machine.key"));
}

void keyBeside(const QString& configPath) { keyFolder() = QFileInfo(configPath).absolutePath(); }

void requireKey(const QString& keyFile, bool make) {
  // Without make, a missing key file is accepted, but an existing one still has its mode and size
  // checked.
  if (!make && !QFileInfo::exists(keyFile)) return;
  machineKey(keyFile, KeyUse::Seal);
}

bool isProtected(const QString& stored) { return stored.startsWith(kMarker); }

QString protect(const QString& plain, const QString& keyFile) {
  const QByteArray key = machineKey(keyFile, KeyUse::Seal);
  const QByteArray msg = plain.toUtf8();
  // Layout is nonce (24 bytes), authentication tag (16), ciphertext. Ten bytes of text give 50
  // bytes, so 68 base64 characters after the marker.
  QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A nonce must not repeat under one key; a fresh one also makes the same text seal differently
  // each time.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
                        size_t(msg.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
  return kMarker + QString::fromLatin1(box.toBase64());
}

QString unprotect(const QString& stored, const QString& keyFile) {
  // Unmarked values come back unchanged, without needing the key file.
  if (!isProtected(stored)) return stored;
  const QByteArray box = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
  // Checked before the subtraction below, which would otherwise give a negative size. Exactly 40
  // bytes is a sealed empty text.
  if (box.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
    fail(QStringLiteral("protected value is damaged"));
  const QByteArray key = machineKey(keyFile, KeyUse::Open);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  QByteArray msg(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The tag is verified first, so a wrong key or an altered value throws instead of returning
  // garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(msg.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                 reinterpret_cast<const unsigned char*>(key.constData())) != 0)
    fail(QStringLiteral("protected value does not open with this machine's key"));
  return QString::fromUtf8(msg);
}

QByteArray keyedDigest(QByteArrayView data, const QString& keyFile) {
  static QHash<QString, QByteArray> keys;  // the programs run on one thread; read once per file
  auto it = keys.find(keyFile);
  // If machineKey throws, nothing is cached and the next call tries again.
  if (it == keys.end()) it = keys.insert(keyFile, machineKey(keyFile, KeyUse::Seal));
  QByteArray digest(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), size_t(digest.size()),
                     reinterpret_cast<const unsigned char*>(data.data()), size_t(data.size()),
                     reinterpret_cast<const unsigned char*>(it->constData()), size_t(it->size()));
  return digest.toHex();
}

QString readKey(const IniFile& ini, const QString& key, const QString& keyFile) {
  return unprotect(ini.read(key), keyFile);
}

void writeKey(IniFile& ini, const QString& key, const QString& plain, const QString& keyFile) {
  ini.write(key, protect(plain, keyFile));
}

bool sealInPlace(IniFile& ini, const QString& key, const QString& keyFile) {
  const QString stored = ini.read(key);
  // Skipping sealed values makes a second run change nothing; true means the ini value was
  // rewritten.
  if (stored.isEmpty() || isProtected(stored)) return false;
  writeKey(ini, key, stored, keyFile);
  return true;
}

}  // namespace secret

}  // namespace store
