// Panels and splitters.
#pragma once

#include "platform/Controls.h"

// Holds a panel's bevels and caption alignment; each setter stores its value before calling
// Notify, so code reacting to it reads the new state.
enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    TBevelCut BevelInner() const { return bevelInner_; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    // Notifies even when the value is unchanged. Both bevels announce TProp::Bevel, which doesn't
    // tell which one was set.
    void SetBevelInner(TBevelCut b)
    {
        bevelInner_ = b;
        Notify(TProp::Bevel);
    }
    void SetBevelOuter(TBevelCut b)
    {
        bevelOuter_ = b;
        Notify(TProp::Bevel);
    }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a)
    {
        alignment_ = a;
        // Alignment is announced as a caption change, not under a property of its own.
        Notify(TProp::Caption);
    }
    // Each bevel takes a pixel on every side.
    TRect ClientRect() const override;

private:
    TBevelCut bevelInner_ = TBevelCut::bvNone;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
    TAlignment alignment_ = TAlignment::taCenter;
};

class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);
};
