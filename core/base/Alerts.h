#pragma once
// One presenter for every alert and sheet. Answers follow the platform's
// numbering: the first button is 1000, the second 1001, the third 1002.
// Tests install a responder that answers in place of the operator.
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

struct AlertSpec {
    QString message;   // already localized text
    QString informativeText;
    QStringList buttons;   // empty: one "OK"
    bool sheet = false;
    // A read-only text shown large and bold between the message and the
    // informative text (an answer to confirm, say); its point size when set.
    QString accessoryText = {};
    int accessoryPointSize = 25;
    // A modal alert that closes by itself (answer Stopped) after this long; 0: it waits for the operator.
    int closeAfterMs = 0;
};

namespace Alerts {
constexpr int FirstButton = 1000;
constexpr int SecondButton = 1001;
// The answer of an alert that closed without a button (the application
// ending, say): no caller takes it for a button.
constexpr int Stopped = -1000;

// Blocks in a nested event loop until the operator answers.
int runModal(const AlertSpec &spec);

// The application is ending: the open alerts and sheets close (answer
// Stopped, no completion), and from now on an alert opens only when it closes
// by itself (closeAfterMs); any other returns Stopped at once, unseen, as
// nobody may be left to answer it. false again for tests only.
void setApplicationEnding(bool ending);
// Closes the open modal alerts (answer Stopped) and sheets (no completion).
void closeOpen();

// Shows a window-modal sheet over page and returns at once. The completion runs
// with the answer when the operator closes it while the page is on screen; a
// sheet that ends because its page was hidden or destroyed, or that is answered
// once its page is off the screen, runs nothing. A page off the screen gets no
// sheet, nor does any page once the application is ending.
void beginSheet(QWidget *page, const AlertSpec &spec, std::function<void(int)> completion);
// Ends the page's open sheets without running their completions.
void endSheets(QWidget *page);

using Responder = std::function<std::optional<int>(const AlertSpec &)>;
// With a responder, alerts are not shown: a modal alert returns the answer,
// a sheet's completion is queued with it (nullopt leaves the sheet open).
void setResponder(Responder responder);
// Every alert shown since the last clear, for tests.
QList<AlertSpec> history();
void clearHistory();
// Open sheets (those without an answer yet), for tests.
int openSheetCount();
// Whether one of the page's sheets waits for an answer.
bool sheetOpen(const QWidget *page);
// Answers the oldest open sheet, as the operator would.
bool answerOpenSheet(int answer);
}
