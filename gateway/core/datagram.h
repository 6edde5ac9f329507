#pragma once
#include <QByteArray>
#include <QString>

#include "gateway/core/dispatcher.h"
#include "gateway/core/request.h"

namespace gateway {

// A request whose row marks a secret field (the gateway's rows: "09" field 4). The stored form
// replaces that field by the machine-keyed digest of its bytes (secret::keyedDigest; equal secrets
// still match), the shown form by one '*' per byte. Every other request comes back unchanged.
QByteArray storedForm(const QByteArray& request, const CommandTable& table = {});
QByteArray shownForm(const QByteArray& request, const CommandTable& table = {});

// One received datagram, read once on its way from the socket to the command: the request cut
// into its parts, the row that answers it, and the forms the exchange record and the console
// take. Everything after works on this value.
struct Datagram {
  QByteArray bytes;
  QString address;  // the sender's, dotted
  Request request;
  const Command* command = nullptr;  // null: no row answers its code, so no reply
  QString stored;                    // as zy_cmdata keeps it (gbk::decodeFaithful of the stored form)
  QString shown;                     // as console lines show it
  // Why its stored form could not be made (the machine key is unreadable): it gets no reply and
  // no record, since its secret must not be written in clear. Empty otherwise.
  QString unusable;

  // Never throws.
  static Datagram read(const QByteArray& bytes, const QString& address, const CommandTable& table);
};

}  // namespace gateway
