/*
 * A questionnaire of nine fixed questions, each answer a checkable button that carries its partner
 * code, with a Send button below. A click goes through CheckBoxStatus, which styles the button,
 * unchecks the other answers of a single-choice question and recolours Send by the count of
 * counted answers. record() rebuilds AppDelegate's QuarrowCosmeticArray from the checked buttons;
 * Send and every hide use it to tick the "QuarrowCosmetics" row or mark it not tested. Each
 * showing selects that row, ends a running auto-run and checks again the answers stored in the
 * array.
 */
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// A partner code and the button text shown for it.
struct Answer {
    int code;
    const char *text;
};
// single marks a question whose answers exclude each other; the fault question is the only one
// with it false.
struct Question {
    const char *title;
    QList<Answer> answers;
    bool single;
};

// Built once on first call; its order is the layout order and so also the order of codes in
// QuarrowCosmeticArray.
const QList<Question> &questions()
{
    static const QList<Question> q{
        {"是否可以正常開關機?", {{1000, "可正常開關機"}, {1001, "無法正常開關機"}}, true},
        {"是否可提供充電器?", {{1015, "可提供充電器且功能正常"}, {1016, "電線破損/故障/無法提供"}}, true},
        {"是否可提供原廠盒?", {{1017, "可提供原廠盒"}, {1018, "無法提供原廠盒"}}, true},
        {"是否已登出Apple ID?", {{1019, "已登出Apple ID"}, {1020, "未登出Apple ID"}}, true},
        {"請選擇外殼外觀情況:",
         {{20, "無瑕疵"}, {56, "輕微刮痕或掉漆"}, {21, "明顯刮痕或掉漆"}, {22, "機身破損/凹痕/裂痕"}},
         true},
        {"請選擇螢幕外觀情況:", {{17, "無瑕疵"}, {51, "輕微刮痕"}, {18, "明顯刮痕"}, {19, "機身破損/凹痕/裂痕"}}, true},
        {"請選擇以下有故障的項目 (非必選):", {{1032, "網路線插槽無法正常使用"}, {1034, "光碟機無法正常使用"}}, false},
        {"記憶體:", {{4, "4GB"}, {8, "8GB"}, {16, "16GB或以上"}}, true},
        {"硬碟容量:", {{128, "128GB"}, {256, "256GB"}, {512, "512GB"}, {700, "700GB"}, {1024, "1TB或以上"}}, true},
    };
    return q;
}

// 1032 and 1034 are the two answers of the optional fault question. Without them the eight
// single-choice questions give at most eight counted answers, so "more than 7" means every one of
// them is answered.
bool isCounted(int code) { return code != 1032 && code != 1034; }
// The code comes from the "answerCode" property set in the constructor; a button without it reads
// as 0.
int codeOf(const QPushButton *b) { return b->property("answerCode").toInt(); }

// Codes are unique across the table, so the first match is the only owner; null for a code in no
// question.
const Question *questionOf(int code)
{
    for (const Question &q : questions())
        for (const Answer &a : q.answers)
            if (a.code == code) return &q;
    return nullptr;
}
}   // namespace

QuarrowRecycleCosmeticsViewController::QuarrowRecycleCosmeticsViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuarrowRecycleCosmeticsViewController"));
    auto *outer = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    auto *content = new QWidget(m_scroll);
    auto *stack = new QVBoxLayout(content);
    for (const Question &q : questions()) {
        auto *title = new QLabel(QString::fromUtf8(q.title), content);
        QFont f = title->font();
        f.setPointSize(18);
        title->setFont(f);
        stack->addWidget(title);
        auto *row = new QHBoxLayout();
        row->setSpacing(20);
        for (const Answer &a : q.answers) {
            // Each button is named after its code and holds it as a property.
            auto *b = new QPushButton(QString::fromUtf8(a.text), content);
            b->setCheckable(true);
            b->setProperty("answerCode", a.code);
            b->setObjectName(QString::number(a.code));
            b->setMinimumHeight(30);
            styleAnswer(b, false);
            // A checkable button emits clicked after its checked state has flipped, so
            // CheckBoxStatus sees the new state.
            connect(b, &QPushButton::clicked, this, [this, b] { CheckBoxStatus(b); });
            row->addWidget(b);
            m_buttons << b;
        }
        row->addStretch(1);
        stack->addLayout(row);
    }
    stack->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    m_send = new QPushButton(Localized::text(QStringLiteral("Send")), this);
    m_send->setObjectName(QStringLiteral("SendButton"));
    m_send->setMinimumSize(220, 56);
    // Send stays disabled until the first answer click; after that its colour, not its enabled
    // state, tells whether the questionnaire is complete.
    m_send->setEnabled(false);
    connect(m_send, &QPushButton::clicked, this, [this] { SendButtonPressed(); });
    outer->addWidget(m_send, 0, Qt::AlignHCenter);
    updateSendLook();
}

QPushButton *QuarrowRecycleCosmeticsViewController::buttonWithCode(int code) const
{
    // Linear search; null when no button has the code.
    for (QPushButton *b : m_buttons)
        if (codeOf(b) == code) return b;
    return nullptr;
}

void QuarrowRecycleCosmeticsViewController::styleAnswer(QPushButton *b, bool on)
{
    b->setStyleSheet(on ? QStringLiteral("QPushButton { background: white; color: #444444; border: 1px solid white;"
                                         " font-size: 14pt; padding: 4px 12px; }")
                        : QStringLiteral("QPushButton { background: #6e6e6e; color: white; border: 1px solid white;"
                                         " font-size: 14pt; padding: 4px 12px; }"));
}

void QuarrowRecycleCosmeticsViewController::toggleOffForButton(QPushButton *b)
{
    b->setChecked(false);
    styleAnswer(b, false);
}

int QuarrowRecycleCosmeticsViewController::countedAnswers() const
{
    int n = 0;
    for (QPushButton *b : m_buttons)
        if (b->isChecked() && isCounted(codeOf(b))) ++n;
    return n;
}

void QuarrowRecycleCosmeticsViewController::updateSendLook()
{
    // For example, all single-choice questions answered but memory gives 7 counted answers and a
    // grey button; answering memory makes 8 and blue.
    const bool complete = countedAnswers() > 7;
    m_send->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                         " font-size: 30pt; border: none; border-radius: 3px; }")
                              .arg(complete ? QStringLiteral("#45a5e0") : QStringLiteral("#d3d3d3")));
}

void QuarrowRecycleCosmeticsViewController::CheckBoxStatus(QPushButton *button)
{
    const int code = codeOf(button);
    if (button->isChecked()) {
        styleAnswer(button, true);
        // Only the other answers of a single-choice question are unchecked and restyled, so at
        // most one of them stays checked; fault answers stay independent of each other.
        if (const Question *q = questionOf(code); q && q->single) {
            for (const Answer &a : q->answers)
                if (a.code != code)
                    if (QPushButton *other = buttonWithCode(a.code)) toggleOffForButton(other);
        }
        // Also for a stored answer put back as the page appears: the machine
        // is still signed in, and the operator is told each time.
        if (code == 1020) {
            AlertSpec spec;
            spec.message = Localized::text(QStringLiteral("ALERT_Apple_ID"));
            spec.informativeText = Localized::text(QStringLiteral("ALERT_Apple_ID_Info"));
            spec.buttons = QStringList{Localized::text(QStringLiteral("OK"))};
            Alerts::runModal(spec);
        }
    } else {
        styleAnswer(button, false);
    }
    // Any click, checking or unchecking, enables Send, so an incomplete questionnaire can still be
    // sent and is then marked not tested.
    m_send->setEnabled(true);
    updateSendLook();
}

int QuarrowRecycleCosmeticsViewController::record()
{
    AppDelegate &d = AppDelegate::shared();
    // Rebuilt from scratch in button order, including the uncounted fault codes.
    d.QuarrowCosmeticArray.clear();
    int counted = 0;
    for (QPushButton *b : m_buttons) {
        if (!b->isChecked()) continue;
        d.QuarrowCosmeticArray << codeOf(b);
        if (isCounted(codeOf(b))) ++counted;
    }
    return counted;
}

void QuarrowRecycleCosmeticsViewController::SendButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    const int counted = record();
    // Complete: the row is ticked and tab index tabCount - 1, the last tab, is posted; otherwise
    // only the row is marked.
    if (counted > 7) {
        TableViewController::checkbox(QStringLiteral("QuarrowCosmetics"));
        d.setTabNumberAndPost(d.tabCount.value_or(0) - 1);
    } else {
        TableViewController::NotTestedBox(QStringLiteral("QuarrowCosmetics"));
    }
    QStringList codes;
    for (int c : d.QuarrowCosmeticArray) codes << QString::number(c);
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("testDelegate.QuarrowCosmeticArray: (%1)").arg(codes.join(QLatin1String(", "))), 1);
}

void QuarrowRecycleCosmeticsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    viewWillAppear();
}

void QuarrowRecycleCosmeticsViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    viewWillDisappear();
}

void QuarrowRecycleCosmeticsViewController::viewWillAppear()
{
    ZevLogSender::sharedInstance().addLog(QStringLiteral("QuarrowRecycleCosmeticsView will appear"), 1);
    AppDelegate &d = AppDelegate::shared();
    // The list follows the page, as it does for item pages.
    d.setSelectedRowAndPost(d.rowOfKey(QStringLiteral("QuarrowCosmetics")));
    // Each showing starts at the top of the questions.
    m_scroll->verticalScrollBar()->setValue(0);
    AutoRunControl &run = AutoRunControl::AutoRun();
    if (run.Running()) {
        run.setComplete(true);
        NotificationCenter::defaultCenter().post(QStringLiteral("AutoRunComplete"));
    }
    // Stored codes are checked through CheckBoxStatus, so style, exclusion and the Apple ID alert
    // apply as for a click; of two stored answers to one single-choice question the later in the
    // array stays checked.
    const QList<int> stored = d.QuarrowCosmeticArray;
    for (int code : stored) {
        for (QPushButton *b : m_buttons) {
            if (codeOf(b) == code && !b->isChecked()) {
                b->setChecked(true);
                CheckBoxStatus(b);
            }
        }
    }
}

// Same threshold as Send, 8 counted answers or more, applied again on every hide.
void QuarrowRecycleCosmeticsViewController::viewWillDisappear()
{
    // Leaving records the answers as they are now, also after Send.
    if (record() >= 8) TableViewController::checkbox(QStringLiteral("QuarrowCosmetics"));
    else TableViewController::NotTestedBox(QStringLiteral("QuarrowCosmetics"));
    QStringList codes;
    for (int c : AppDelegate::shared().QuarrowCosmeticArray) codes << QString::number(c);
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("testDelegate.QuarrowCosmeticArray: (%1)").arg(codes.join(QLatin1String(", "))), 1);
}
