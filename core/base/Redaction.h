#pragma once
// One masking step for everything that leaves the process as text: trace
// lines, console output, crash reports. Secrets are found by their key (in
// form bodies, JSON, "key = value;" dumps, URLs) and by their known value;
// every rule reads the text as it was written, so a known value never hides a
// key outside it from its rule (a key inside a known value is that value's
// text, not a key).
#include <QString>
#include <QStringList>

namespace Redaction {
// The text that replaces a secret.
inline constexpr const char *Mask = "***";

// Bounds on what leaves as text: one trace line, one logged service reply,
// one alert text.
inline constexpr qsizetype MaxTraceLineChars = 16 * 1024;
inline constexpr qsizetype MaxLoggedReplyChars = 4 * 1024;
inline constexpr qsizetype MaxAlertChars = 1024;

// Masks secret values in text. Safe from any thread. A value found by its key
// ("key=", "key:", "key%3D" in an encoded address) is masked to its end and
// no further: white space, a control, format or separator character, a quote
// or "&", also written as an escape (\n, \t, \u2028, ...); in a dump also
// ";", ",", "}", "]" or ")"; in an address's query "#", never a comma.
// Masked stretches that overlap or touch are one mask, and no registered
// secret is left, also where a mask joins the text beside it into one. Time
// linear in the text's length, whatever secrets are registered.
QString redact(const QString &text);

// text when it fits in max characters; otherwise its start and a marker
// saying how many characters were cut, max characters in all.
QString bounded(const QString &text, qsizetype max);
// redact, then bounded; a long text is masked only as far as it is kept.
QString redactBounded(const QString &text, qsizetype max);

// text on one line, reversibly: a backslash doubled; line feed, carriage
// return and tab as \n, \r, \t; every other control or format character, line
// or paragraph separator and lone surrogate as \uXXXX (one beyond U+FFFF as
// its two halves). A reader that splits lines sees one line, and nothing in
// it is taken for a line of its own.
QString oneLine(const QString &text);
// The text oneLine was given: its escapes read back (the inverse of oneLine).
QString fromOneLine(const QString &line);
// The form of every logged text, the trace log's and the console's: masked,
// then on one line, at most max characters (a cut never splits an escape).
QString logLine(const QString &text, qsizetype max = MaxTraceLineChars);

// A line logLine made, masked again with the secrets known now: read back
// from its one-line form, masked as logLine masks, and put on one line again,
// so each value ends where it ended when the line was made; at most max
// characters.
QString remaskLogLine(const QString &line, qsizetype max = MaxTraceLineChars);

// Remembers a secret value so that it is masked wherever it appears: raw,
// percent-encoded (upper- or lower-case hex, "+" for spaces), JSON-escaped
// (also twice, as in JSON inside JSON, and with non-ASCII as \u escapes) and
// the percent-encoded JSON-escaped form. Values shorter than 4 characters
// are ignored.
void registerSecret(const QString &value);
// Remembers a name (the Wi-Fi network's) that is masked, whatever its length,
// where it stands as a whole value, in the same forms: between quotes, or
// after "=", ":" or a separator up to a value's end; never as a word inside
// other text, and never inside a key.
void registerName(const QString &value);
// Every form registerSecret masks for value (tests and fuzzing).
QStringList formsOf(const QString &value);
// Registers the exam token, the partner tokens and the entrance code as they
// stand now. Main thread only (reads the shared exam state).
void refreshKnownSecrets();
// Forgets every registered value and name (tests).
void clearSecrets();

// Writes text to the standard error stream as logLine makes it.
void consoleLog(const QString &text);
// Routes qDebug/qWarning/... through the redactor.
void installMessageHandler();
}
