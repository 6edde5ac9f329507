#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts program with its standard output on a pipe whose reader has already gone (as under
// `program | head` once head has ended) and SIGPIPE at its default, as a shell starts it (a Qt
// parent ignores SIGPIPE, and children inherit that). Standard error stays with p.
bool startWithDeadStandardOutput(QProcess& p, const QString& program, const QStringList& args);
