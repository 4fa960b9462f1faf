#pragma once

#include <QString>
#include <optional>
#include <vector>

// A text the creator writes into a new window: a literal, or the current text of a
// PropertyCaptions entry (read when the window is created, so a translation shows).
struct CaptionText {
    QString literal;
    int propertyCaption = -1;

    static CaptionText text(const QString& literal) { return {literal, -1}; }
    static CaptionText property(int index) { return {{}, index}; }
    QString current() const;
    bool operator==(const CaptionText&) const = default;
};

// A test on the selected node's text. Every test is case-sensitive.
struct NodeCondition {
    enum class Kind { Always, NodeContains, NodeContainedIn };
    Kind kind = Kind::Always;
    QString text;

    static NodeCondition always() { return {}; }
    static NodeCondition nodeContains(const QString& text) { return {Kind::NodeContains, text}; }
    static NodeCondition nodeContainedIn(const QString& text) { return {Kind::NodeContainedIn, text}; }
    bool holds(const QString& node) const;
};

// Which node texts a creation key takes: they contain `contains` (and `alsoContains`
// when set) and do not contain `notContains` (when set).
struct KeyMatch {
    QString contains;
    QString alsoContains;
    QString notContains;

    bool matches(const QString& node) const;
};

enum class GridKind {
    None,          // nothing written, not even the header cells
    HeadersOnly,   // header cells only; rows stay as the window's own form sets them
    Rows,          // header cells, row count and the names in column 0
};

// A row count that follows the model the node names (the F200 scanners).
struct ModelChannelCount {
    NodeCondition when;
    int channels = 0;
};

// What the creator writes into the reading grid. The header cells are row 0,
// columns 1 to 4 = PropertyCaptions entries 1 to 4.
struct GridForm {
    GridKind kind = GridKind::HeadersOnly;
    int rowCount = 0;                      // Rows: the grid's row count, header row included
    std::vector<CaptionText> rowNames;     // column 0 from row 1 on; may name rows past rowCount,
                                           // which the grid keeps for when it grows
    std::vector<ModelChannelCount> channelsByModel;   // each that holds replaces the rows above
                                                      // by "Channel 1" .. "Channel n"

    bool writesHeaders() const { return kind != GridKind::None; }
};

// When a model setting is made, relative to the common settings of every new window.
enum class SettingStage {
    AfterCreation,   // right after the window's own start-up, before Tag, port and caption
    BeforeGrid,      // a button whose click handler rebuilds the grid, so the grid set here stays
    AfterGrid,
    AfterShow,       // after the window is shown and brought to the front
};

enum class SettingAction {
    SetText,   // caption or text of `component`
    Check,     // tick a check box or select a radio button; runs its click handler
    Uncheck,   // clear a check box; runs its click handler
    Show,
    Hide,
    Call,      // run the handler named `component`, the interface window as sender
};

struct ModelSetting {
    SettingStage stage = SettingStage::AfterGrid;
    SettingAction action = SettingAction::SetText;
    QString component;
    std::optional<QString> text;   // SetText: the literal; none: the node text
    NodeCondition when;
};

// One test of the creation table: the selected node's text against `match`; each
// key that matches creates a window of its class.
struct CreationKey {
    int number = 0;                // 1-based place in the table, which is the order of the tests
    KeyMatch match;
    QString windowClass;
    QString networkWindowClass;    // when set: the class for a node placed on "Ethernet"
    QString portPanel = QStringLiteral("Panel1");   // takes the parent's text; empty: none
    GridForm grid;
    std::vector<ModelSetting> settings;   // in the order they are made within a stage
};
