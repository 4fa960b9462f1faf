#pragma once

#include <QStringList>

#include <QList>
#include <QString>

class Form;
class TreeNode;

// What saving and loading an interface file need of the interface window: its port tree
// and the instrument windows. The interface window implements it; tests use fakes.
class InterfaceFileHost {
public:
    virtual ~InterfaceFileHost() = default;

    // The root of the port tree; its children are the port nodes.
    virtual TreeNode* rootNode() const = 0;
    // The instrument window captioned exactly `caption` (device + " on " + port), or null;
    // the newest when several are.
    virtual Form* windowCaptioned(const QString& caption) const = 0;
    // The frame's child windows in index order.
    virtual QList<Form*> childWindows() const = 0;

    // Asked once a file has been read whole, before anything is replaced; false leaves the
    // interface as it is (the user declined while a test is running, say).
    virtual bool mayReplaceInterface() { return true; }
    // Closes every window but the interface window and the backdrop, empties the port
    // tree and rebuilds it with the ports, "Webcam Video" and "Ethernet".
    virtual void clearInterface() = 0;
    // The port nodes clearInterface would list: by default those the tree shows now.
    virtual QStringList portNames() const;
    // Tells, once per load, what of the port list's own file it did not use.
    virtual void reportPortListProblems() {}
    // Adds a node as the last child of parent, image and selected image 2.
    virtual TreeNode* addNode(TreeNode* parent, const QString& text) = 0;
    virtual void expandNode(TreeNode* node) = 0;
    virtual void selectNode(TreeNode* node) = 0;
    virtual void setDraggedDeviceName(const QString& name) = 0;
    // Creates the windows for the selected node, as a drop on it does.
    virtual void openDeviceForSelectedNode(const QString& hint) = 0;
};
