#pragma once

#include "forms/control.h"

#include <QFrame>

enum class BevelKind { None, Lowered, Raised };

// A container with a caption drawn inside its bevels (centred by default). Its
// client area, where aligned children go, lies inside the bevels. The caption is also
// the dynamic property "caption", so code that sets captions by name reaches it.
class Panel : public Control<QFrame> {
public:
    Panel(QWidget* parent, const QString& name);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption)
    {
        if (caption != caption_)
            setProperty("caption", caption);
    }
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    BevelKind bevelOuter() const { return bevelOuter_; }
    void setBevelOuter(BevelKind bevel);
    BevelKind bevelInner() const { return bevelInner_; }
    void setBevelInner(BevelKind bevel);
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int width);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    Qt::Alignment alignment_ = Qt::AlignCenter;
    BevelKind bevelOuter_ = BevelKind::Raised;
    BevelKind bevelInner_ = BevelKind::None;
    int bevelWidth_ = 1;
    // The property's text, kept as it changes: captions are read far more often than set.
    QString caption_;
};
