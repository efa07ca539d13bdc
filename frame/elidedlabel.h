#pragma once

#include <QLabel>

// A label that shows a long text shortened in the middle ("/home/…/neue datei.e01")
// instead of growing, with the whole text as its tooltip. It asks its layout for
// no width of its own, so a long file name never widens a fixed-size window.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Sets the text (text() returns it whole) and the tooltip.
    void setFullText(const QString& text);
    // The text as it is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
