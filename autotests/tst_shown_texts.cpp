// What an operator reads: every item page of every machine profile, shown at
// the size the main window gives it, before and during a run. No visible
// text may be a key of the strings table or a key without a text, and no
// label, button or table cell may be too small for its text.
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/LoadProcesses.h"
#include "tests/common/ItemPage.h"
#include "tests/common/ItemPageRegistry.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {
// The page area of the 1280 x 800 main window beside the test list.
constexpr int kPageWidth = 980;
constexpr int kPageHeight = 760;

struct Finding {
    QString where;
    QString text;
    QString why;
};

class TextWalk {
public:
    TextWalk()
    {
        for (const QString &key : Localized::keys()) {
            const QString text = Localized::text(key);
            if (text != key) m_keys.insert(key);
            m_values.insert(text);
        }
    }

    void check(QWidget *page, const QString &where)
    {
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(page) || w->width() <= 0) continue;
            const QString at =
                where + QLatin1Char('/')
                + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) checkInsideParent(w, at);
            if (auto *label = qobject_cast<QLabel *>(w)) checkLabel(label, at);
            else if (auto *button = qobject_cast<QAbstractButton *>(w)) checkButton(button, at);
            else if (auto *box = qobject_cast<QGroupBox *>(w)) checkText(box->title(), at);
            else if (auto *table = qobject_cast<QTableWidget *>(w)) checkTable(table, at);
        }
    }

    QList<Finding> findings;

private:
    // A key shown in place of its text, or a text that looks like a key.
    // Readings (sensor names and values) may hold underscores: only an
    // exact key counts there.
    void checkText(const QString &text, const QString &at, bool keyLikeToo = true)
    {
        static const QRegularExpression keyLike(QStringLiteral("^[A-Za-z][A-Za-z0-9 ]*_[A-Za-z0-9_ ]*[A-Za-z0-9]$"));
        const QString t = text.trimmed();
        if (t.isEmpty()) return;
        if (m_keys.contains(t) && !m_values.contains(t))
            findings.append({at, t, QStringLiteral("a key of the strings table")});
        else if (keyLikeToo && keyLike.match(t).hasMatch() && !m_values.contains(t))
            findings.append({at, t, QStringLiteral("looks like a key without a text")});
    }

    void clipped(const QString &at, const QString &text, int need, int have)
    {
        if (need > have) findings.append({at, text, QStringLiteral("needs %1 px, has %2").arg(need).arg(have)});
    }

    // A label or button that lies partly outside its parent is cut off there
    // (scrolled contents excepted).
    void checkInsideParent(QWidget *w, const QString &at)
    {
        QWidget *parent = w->parentWidget();
        if (!parent || parent->objectName() == QLatin1String("qt_scrollarea_viewport")) return;
        if (!parent->rect().contains(w->geometry()))
            findings.append({at, w->property("text").toString(), QStringLiteral("cut off by its parent")});
    }

    void checkLabel(QLabel *label, const QString &at)
    {
        const QString text = label->text();
        if (text.isEmpty()) return;
        if (Qt::mightBeRichText(text)) {
            QTextDocument doc;
            doc.setHtml(text);
            checkText(doc.toPlainText(), at);
            return;
        }
        checkText(text, at);
        const QRect room =
            label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            clipped(at, text, label->heightForWidth(label->width()), label->height());
            // A single word wider than the label is cut even when wrapping.
            int widest = 0;
            for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                widest = std::max(widest, fm.horizontalAdvance(word));
            clipped(at, text, widest, room.width());
        } else {
            const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), text);
            clipped(at, text, need.width(), room.width());
            clipped(at, text, need.height(), room.height() + 2);
        }
    }

    void checkButton(QAbstractButton *button, const QString &at)
    {
        const QString text = button->text();
        if (text.isEmpty()) return;
        checkText(text, at);
        const QFontMetrics fm(button->font());
        clipped(at, text, fm.horizontalAdvance(text) + 8, button->width());
    }

    void checkTable(QTableWidget *table, const QString &at)
    {
        QHeaderView *header = table->horizontalHeader();
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->isColumnHidden(c)) continue;
            const int width = table->columnWidth(c);
            if (QTableWidgetItem *h = table->horizontalHeaderItem(c); h && header->isVisible()) {
                checkText(h->text(), at);
                const QFontMetrics fm(header->font());
                clipped(at + QStringLiteral("/header"), h->text(), fm.horizontalAdvance(h->text()) + 8, width);
            }
            for (int r = 0; r < table->rowCount(); ++r) {
                const QTableWidgetItem *item = table->item(r, c);
                if (!item || item->text().isEmpty()) continue;
                checkText(item->text(), at, false);
                const QFontMetrics fm(item->font());
                const QString line = item->text().section(QLatin1Char('\n'), 0, 0);
                clipped(at + QStringLiteral("/cell"), item->text(), fm.horizontalAdvance(line) + 6, width);
            }
        }
    }

    QSet<QString> m_keys;
    QSet<QString> m_values;
};

QStringList shippedProfiles()
{
    return QDir(Settings::instance().resourceDir + QStringLiteral("/profiles"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}
}   // namespace

TEST(ShownTexts, EveryPageOfEveryProfileShowsTextsThatFit)
{
    const QStringList profiles = shippedProfiles();
    ASSERT_GE(profiles.size(), 5);
    const QList<ItemPageRegistry::Entry> pages = ItemPageRegistry::entries();
    ASSERT_GE(pages.size(), 20);
    TextWalk walk;
    int walked = 0;
    for (const QString &profile : profiles) {
        UiExam::reset();
        ASSERT_TRUE(UiExam::loadMachine(profile)) << qPrintable(profile);
        UiExam::setUpExam(UiExam::macBookProItems());
        Localized::clearMissingKeys();
        for (const ItemPageRegistry::Entry &e : pages) {
            const QString where = profile + QLatin1Char('/') + e.identifier;
            std::unique_ptr<QWidget> page(e.make());
            page->resize(kPageWidth, kPageHeight);
            page->show();
            QTest::qWait(30);
            walk.check(page.get(), where);
            // During a run: the run's hints, pictures and readings.
            if (auto *item = qobject_cast<ItemPage *>(page.get())) {
                item->StartButtonPressed();
                QTest::qWait(400);
                // Pages with a table of readings: until the first readings are in.
                const QList<QTableWidget *> tables = page->findChildren<QTableWidget *>();
                for (QTableWidget *t : tables)
                    if (t->isVisibleTo(page.get())) QTest::qWaitFor([t] { return t->rowCount() > 0; }, 2500);
                walk.check(page.get(), where + QStringLiteral(" (run)"));
                // For a look by eye: CORVANE_SHOTS_DIR=dir keeps a picture of each page in its run.
                if (const QString shots = qEnvironmentVariable("CORVANE_SHOTS_DIR"); !shots.isEmpty())
                    page->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, profile, e.identifier));
                if (item->testing()) item->StartButtonPressed();
            }
            // A page with more than one picture (the keyboard's layouts): each of them.
            if (auto *change = page->findChild<QAbstractButton *>(QStringLiteral("ChangeLayoutButton"))) {
                for (int layout = 1; layout < 3; ++layout) {
                    change->click();
                    QTest::qWait(30);
                    walk.check(page.get(), where + QStringLiteral(" (layout %1)").arg(layout));
                    if (const QString shots = qEnvironmentVariable("CORVANE_SHOTS_DIR"); !shots.isEmpty())
                        page->grab().save(
                            QStringLiteral("%1/%2-%3-%4.png").arg(shots, profile, e.identifier).arg(layout));
                }
            }
            page->hide();
            ++walked;
        }
        for (const QString &key : Localized::missingKeys())
            walk.findings.append({profile, key, QStringLiteral("asked for, has no text: shown as the key")});
        LoadProcesses::shared().stopAllAndWait();
    }
    EXPECT_EQ(walked, profiles.size() * pages.size());
    QStringList report;
    for (const Finding &f : walk.findings) report << QStringLiteral("%1: \"%2\" %3").arg(f.where, f.text, f.why);
    report.removeDuplicates();
    EXPECT_TRUE(report.isEmpty()) << qPrintable(report.join(QLatin1Char('\n')));
    UiExam::reset();
}

// A key given twice shows only one of its texts, and which one depends on the
// reader: every key of a strings table is there once.
TEST(ShownTexts, EveryStringsTableKeyIsGivenOnce)
{
    const QStringList tables = QDir(Settings::instance().resourceDir + QStringLiteral("/strings"))
                                   .entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_FALSE(tables.isEmpty());
    // The tables hold one "key": "text" pair a line.
    static const QRegularExpression pair(QStringLiteral(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*:)re"));
    for (const QString &name : tables) {
        QFile f(Settings::instance().resourceDir + QStringLiteral("/strings/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        QHash<QString, int> firstLine;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = pair.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch()) continue;
            const QString key = m.captured(1);
            EXPECT_FALSE(firstLine.contains(key)) << qPrintable(name) << ": \"" << qPrintable(key) << "\" on lines "
                                                  << firstLine.value(key) << " and " << line;
            firstLine.insert(key, line);
        }
        EXPECT_GT(firstLine.size(), 100) << qPrintable(name);
    }
}
