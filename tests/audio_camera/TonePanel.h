#pragma once
// The widgets of a tone run: twelve labels (six tones on the left channel,
// then six on the right), each showing "testing" while its tone plays and
// then the tone's peak input level, and the input-level bar.
#include <QList>
#include <QWidget>

class QLabel;

class TonePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int LevelBars = 20;
    explicit TonePanel(QWidget *parent = nullptr);

    QList<QLabel *> FreqLabelArray() const { return m_labels; }
    QList<QLabel *> levelArray() const { return m_bars; }
    // Sets the tone names under the labels and empties the labels.
    void setTones(const QList<int> &tones);
    void showTesting(int label, const QString &text);
    void showPeak(int label, float peak);
    // Bars below level are blue, the rest white.
    void setLevel(float level);
    int blueBars() const;

private:
    QList<QLabel *> m_labels;
    QList<QLabel *> m_names;
    QList<QLabel *> m_bars;
};
