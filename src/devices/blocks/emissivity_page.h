#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <optional>

class Button;
class Edit;
class Label;
class NotebookPage;

// The "emissivity" page of the infrared sources: four entries with their defaults,
// "Calculate" and the four results of the compensation. Each window names the page's
// components its own way and lays them out its own way; both come in as data.
class EmissivityPage {
public:
    // A caption label and the component it stands beside.
    struct Pair {
        const char* caption;
        const char* component;
    };
    struct Names {
        // Source emissivity, UUT emissivity, reflected temperature, required temperature.
        std::array<Pair, 4> entries;
        const char* calculate;
        // Source signal, reflected signal, combined signal, compensated value.
        std::array<Pair, 4> results;
    };
    // A group box around the page, with the three signals set apart on a panel below
    // the compensated value.
    struct Frame {
        const char* groupBox;
        QRect groupBounds;
        const char* signalPanel;
    };
    struct Layout {
        int left;    // the captions' left edge; boxes and results stand at 180
        int top;     // the first entry's top
        std::optional<Frame> frame;   // none: everything straight on the page, signals first
    };

    EmissivityPage() = default;
    EmissivityPage(NotebookPage* page, const Names& names, const Layout& layout);

    Edit* sourceEmissivity = nullptr;
    Edit* uutEmissivity = nullptr;
    Edit* reflectedTemperature = nullptr;
    Edit* requiredTemperature = nullptr;
    Button* calculateButton = nullptr;
    Label* sourceSignal = nullptr;
    Label* reflectedSignal = nullptr;
    Label* combinedSignal = nullptr;
    Label* compensatedValue = nullptr;

    // "Calculate": the compensation of the four entries into the four results.
    void calculate() const;
};
