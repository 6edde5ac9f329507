#pragma once
#include <QByteArrayView>
#include <QString>

namespace store {

class IniFile;

// Secrets in connect.ini (smspwd) are sealed with a key that belongs to this machine, the same
// for every user the programs run as. The key file holds 32 random bytes, made with mode 0600 when
// a value is first sealed; 0640 lets a group (the service's) read it. A key file that others may
// read, or anyone but its owner write, is refused. Its location is $PARLOUR_KEY_FILE when set,
// else machine.key beside the connect.ini the program reads (keyBeside), else beside the program:
// a copy run from a build tree never writes into /etc/parlour.
namespace secret {

QString defaultKeyFile();
// Makes machine.key in the folder of configPath the default key file of this process.
void keyBeside(const QString& configPath);
// The start-up check of both programs: the key is read (made when missing, as for sealing), so a
// key the program cannot read ends the start with the reason instead of failing later in silence.
// Throws std::runtime_error with the reason. A check that must write nothing passes make = false:
// a missing key is then no fault (the program makes it).
void requireKey(const QString& keyFile = defaultKeyFile(), bool make = true);
bool isProtected(const QString& stored);
// Throws std::runtime_error when the key file cannot be made or read, or is open to others.
QString protect(const QString& plain, const QString& keyFile = defaultKeyFile());
// A value without the protection marker is an older plain entry and comes back as it is.
// Throws std::runtime_error when a protected value does not open with this machine's key (a
// missing key file is an error here: a new key could never open it).
QString unprotect(const QString& stored, const QString& keyFile = defaultKeyFile());

// A keyed one-way digest of data as hexadecimal text (BLAKE2b, 32 bytes, keyed with this machine's
// key): equal data give equal digests on this machine, and without the key no list of guesses
// (six-digit codes, card passwords) turns a digest back into its data. The key is read once per
// process and file, and made as for sealing when there is none.
// Throws std::runtime_error when the key cannot be read or made.
QByteArray keyedDigest(QByteArrayView data, const QString& keyFile = defaultKeyFile());

QString readKey(const IniFile& ini, const QString& key, const QString& keyFile = defaultKeyFile());
void writeKey(IniFile& ini, const QString& key, const QString& plain, const QString& keyFile = defaultKeyFile());
// Writes a plain value of key back sealed; a sealed or empty value is left as it is. Returns true
// when it sealed one. Throws std::runtime_error when the key or the file cannot be written.
bool sealInPlace(IniFile& ini, const QString& key, const QString& keyFile = defaultKeyFile());

}  // namespace secret

}  // namespace store
