/*
 * Builds a page with a centred hint and a centred row of Pass, Fail and Not available buttons in
 * ItemPage's content area, and wires each button to its result handler. The session's start hook
 * enables the buttons, and its stop and reset hooks disable them, so the operator can judge only
 * while a test runs.
 */
#include "tests/common/SimpleItemViewController.h"
#include "core/base/Localized.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SimpleItemViewController::SimpleItemViewController(const ItemSpec &spec, QWidget *parent) : ItemPage(spec, parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("Simple_Item_Hint")), contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(m_hint);
    auto *row = new QHBoxLayout();
    m_pass = new QPushButton(Localized::text(QStringLiteral("Pass")), contentArea());
    m_fail = new QPushButton(Localized::text(QStringLiteral("Fail")), contentArea());
    m_na = new QPushButton(Localized::text(QStringLiteral("Not_Available")), contentArea());
    m_pass->setObjectName(QStringLiteral("PassButton"));
    m_fail->setObjectName(QStringLiteral("FailButton"));
    m_na->setObjectName(QStringLiteral("NotAvailableButton"));
    // All three buttons get the same minimum size; the stretches on both sides keep the row
    // centred.
    for (QPushButton *b : {m_pass, m_fail, m_na}) {
        b->setMinimumSize(140, 40);
        row->addWidget(b);
    }
    row->insertStretch(0, 1);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(m_pass, &QPushButton::clicked, this, [this] { DoneButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { FailButtonPressed(); });
    connect(m_na, &QPushButton::clicked, this, [this] { NotAvailableButtonPressed(); });
    // setHooks replaces the whole Hooks struct, so only these three hooks are set and every other
    // hook stays empty.
    session().setHooks({.start = [this] { setJudging(true); },
                        .stop = [this] { setJudging(false); },
                        .reset = [this] { setJudging(false); }});
    // The buttons stay disabled until the first start enables them.
    setJudging(false);
}

void SimpleItemViewController::setJudging(bool on)
{
    m_pass->setEnabled(on);
    m_fail->setEnabled(on);
    m_na->setEnabled(on);
}
