#pragma once

#include <QLabel>

// A label that shows a long text shortened in the middle ("/home/…/neue datei.e01")
// or at its end instead of growing, with the whole text as its tooltip and
// accessible name, so a user can still read it whole. It asks its layout for no
// width of its own, so a long file name never widens a fixed-size window.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Sets the text (text() returns it whole), the tooltip and the accessible name.
    void setFullText(const QString& text);
    // Where a text too long for the label is shortened; the middle by default.
    void setElideMode(Qt::TextElideMode mode);
    // The whole text is drawn, nothing shortened.
    bool showsWholeText() const { return shownText() == text(); }
    // The text as it is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode elide = Qt::ElideMiddle;
};
