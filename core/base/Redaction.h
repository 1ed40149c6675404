#pragma once
// One masking step for everything that leaves the process as text: trace
// lines, console output, crash reports. Secrets are found by their key (in
// form bodies, JSON, "key = value;" dumps, URLs) and by their known value.
#include <QString>
#include <QStringList>

namespace Redaction {
// The text that replaces a secret.
inline constexpr const char *Mask = "***";

// Masks secret values in text. Safe from any thread.
QString redact(const QString &text);

// Remembers a secret value so that it is masked wherever it appears (also in
// its percent-encoded form). Values shorter than 4 characters are ignored.
void registerSecret(const QString &value);
// Registers the exam token, the partner tokens and the entrance code as they
// stand now. Main thread only (reads the shared exam state).
void refreshKnownSecrets();
// Forgets every registered value (tests).
void clearSecrets();

// Writes one redacted line to the standard error stream.
void consoleLog(const QString &text);
// Routes qDebug/qWarning/... through the redactor.
void installMessageHandler();
}
