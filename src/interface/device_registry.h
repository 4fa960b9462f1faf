#pragma once

#include "interface/creation_key.h"
#include "interface/window_class_entry.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// One window to create for a selected node: the key that matched, the class it chose
// and every setting the creator makes, with the node's conditions already applied.
struct CreationPlan {
    const CreationKey* key = nullptr;
    const WindowClassEntry* windowClass = nullptr;
    QString portPanel;      // component that takes `portText`; empty: the window gets no port
    QString portText;       // the parent node's text
    QString caption;        // node text + " on " + parent text
    bool writeHeaders = false;
    std::optional<int> rowCount;          // none: the window's own row count stays
    std::vector<CaptionText> rowNames;    // column 0 from row 1 on
    std::vector<ModelSetting> settings;   // those whose condition holds, texts filled in

    // A class that is not built yet has no factory and creates nothing.
    bool canCreate() const { return windowClass != nullptr && static_cast<bool>(windowClass->factory); }
    std::vector<ModelSetting> settingsAt(SettingStage stage) const;
};

// The one table that knows every instrument window class: how a node text selects it,
// how it is created and set up, and what the datalogger, the units and setpoint dialogs,
// the interface files and the frame's tips switch need of it.
class DeviceRegistry {
public:
    DeviceRegistry();

    // The creation keys in the order they are tested.
    const std::vector<CreationKey>& creationKeys() const { return keys_; }
    const std::vector<WindowClassEntry>& windowClasses() const { return classes_; }

    const WindowClassEntry* windowClass(const QString& className) const;
    WindowClassEntry* windowClass(const QString& className);
    // Counts the calls that could change an entry or move the entries (those that
    // hand out an entry to write to), so a reader can keep what it found until then.
    quint64 changeCount() const { return changes_; }

    // The windows to create for a node, one per matching key, in key order (a text
    // that holds several keys creates several windows; none: nothing is created). The
    // parent's text is the node's port: a node on "Ethernet" gets the network class of
    // a key that has one, whatever way it is opened.
    std::vector<CreationPlan> plansFor(const QString& nodeText, const QString& parentText) const;

    // The entry of a class outside the built-in table (a test's window class), made
    // empty on first use. Adding a class moves the entries: earlier entry pointers
    // (those of creation plans included) are no longer valid.
    WindowClassEntry& addWindowClass(const QString& className);

    // Makes a built class creatable; false for a class name the registry does not know.
    // An empty factory makes the class uncreatable again.
    bool registerFactory(const QString& className, WindowFactory factory);

private:
    std::vector<WindowClassEntry> classes_;
    std::vector<CreationKey> keys_;
    mutable QHash<QString, std::size_t> classIndex_;
    mutable std::size_t indexedClasses_ = 0;
    quint64 changes_ = 0;
};

// The program's registry; window classes register their factories into it.
DeviceRegistry& deviceRegistry();
