/*
 * Lays out a grid with a row of tone names and a row of labels for each channel: left in grid rows
 * 0–1, right in rows 2–3, with the level bars in a row beneath. m_labels and m_names are filled
 * left channel first, so index ch*6+i picks tone i of channel ch, matching ToneRun::labelIndex.
 * Each bar keeps its colour in a dynamic "blue" property. setLevel checks this property so that it
 * restyles only the bars whose colour flips.
 */
#include "tests/audio_camera/TonePanel.h"
#include "core/base/Localized.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString White = QStringLiteral("background-color: white; border: 1px solid #bbb;");
const QString Blue = QStringLiteral("background-color: #007aff; border: 1px solid #bbb;");
}   // namespace

TonePanel::TonePanel(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    for (int ch = 0; ch < 2; ++ch) {
        auto *side =
            new QLabel(Localized::text(ch == 0 ? QStringLiteral("LeftSpeaker") : QStringLiteral("RightSpeaker")), this);
        side->setObjectName(ch == 0 ? QStringLiteral("LeftChannelLabel") : QStringLiteral("RightChannelLabel"));
        // The channel name sits in column 0 of its label row, so the tone columns start at 1.
        grid->addWidget(side, ch * 2 + 1, 0);
        for (int i = 0; i < 6; ++i) {
            auto *name = new QLabel(this);
            name->setAlignment(Qt::AlignCenter);
            name->setStyleSheet(QStringLiteral("color: #666;"));
            grid->addWidget(name, ch * 2, i + 1);
            m_names << name;
            auto *l = new QLabel(this);
            // The object names run from freqLabel1 to freqLabel12, one above the list index.
            l->setObjectName(QStringLiteral("freqLabel%1").arg(ch * 6 + i + 1));
            l->setAlignment(Qt::AlignCenter);
            l->setMinimumWidth(80);
            grid->addWidget(l, ch * 2 + 1, i + 1);
            m_labels << l;
        }
    }
    layout->addLayout(grid);
    auto *bar = new QHBoxLayout();
    bar->setSpacing(3);
    bar->addStretch(1);
    for (int i = 0; i < LevelBars; ++i) {
        auto *b = new QLabel(this);
        b->setFixedSize(14, 28);
        b->setStyleSheet(White);
        b->setProperty("blue", false);
        bar->addWidget(b);
        m_bars << b;
    }
    bar->addStretch(1);
    layout->addLayout(bar);
}

void TonePanel::setTones(const QList<int> &tones)
{
    for (int i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->clear();
        const int t = i % 6;
        // The names repeat for each channel: label 8 shows tone 2 (8 % 6). A tone set shorter than
        // six leaves the later names blank.
        m_names[i]->setText(t < tones.size() ? QStringLiteral("%1 Hz").arg(tones[t]) : QString());
    }
}

void TonePanel::showTesting(int label, const QString &text)
{
    // Indexes outside the twelve labels are ignored, here and in showPeak.
    if (label >= 0 && label < m_labels.size()) m_labels[label]->setText(text);
}

void TonePanel::showPeak(int label, float peak)
{
    if (label >= 0 && label < m_labels.size()) m_labels[label]->setText(QString::asprintf("%.2f", double(peak)));
}

void TonePanel::setLevel(float level)
{
    for (int i = 0; i < m_bars.size(); ++i) {
        // For example, level 3.5 turns bars 0–3 blue (3.5 > 3) and leaves bars 4–19 white; level 0
        // or below leaves all of them white.
        const bool blue = level > float(i);
        // Skipping unchanged bars keeps the style sheet from being reapplied on every poll.
        if (m_bars[i]->property("blue").toBool() == blue) continue;
        m_bars[i]->setProperty("blue", blue);
        m_bars[i]->setStyleSheet(blue ? Blue : White);
    }
}

int TonePanel::blueBars() const
{
    int n = 0;
    for (QLabel *b : m_bars) n += b->property("blue").toBool() ? 1 : 0;
    return n;
}
