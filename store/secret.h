#pragma once
#include <QString>

class IniFile;

// Secrets in connect.ini (smspwd) are sealed with a key that belongs to this machine.
// The key file holds 32 random bytes, mode 0600, made on first use. Its location is
// $PARLOUR_KEY_FILE when set, else ~/.config/parlour/machine.key.
namespace secret {

QString defaultKeyFile();
bool isProtected(const QString& stored);
// Throws std::runtime_error when the key file cannot be made or read.
QString protect(const QString& plain, const QString& keyFile = defaultKeyFile());
// A value without the protection marker is an older plain entry and comes back as it is.
// Throws std::runtime_error when a protected value does not open with this machine's key.
QString unprotect(const QString& stored, const QString& keyFile = defaultKeyFile());

QString readKey(const IniFile& ini, const QString& key, const QString& keyFile = defaultKeyFile());
void writeKey(IniFile& ini, const QString& key, const QString& plain, const QString& keyFile = defaultKeyFile());

}  // namespace secret
