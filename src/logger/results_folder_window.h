#pragma once

#include "forms/control.h"
#include "forms/form.h"

#include <QTreeView>
#include <functional>

class Button;
class CheckBox;
class Edit;
class Label;
class QFileSystemModel;

// A tree of the file system's folders. onChange runs when the user selects another
// folder; moving it from code with setDirectory is silent.
class DirectoryListBox : public Control<QTreeView> {
public:
    DirectoryListBox(QWidget* parent, const QString& name);

    // The selected folder, without a trailing separator (except the root), or empty.
    QString directory() const;
    // Selects and reveals the folder; false when it is not an existing folder.
    bool setDirectory(const QString& folder);

    std::function<void()> onChange;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A fresh model of the folders, keeping the selected one.
    void useModel(bool watching);
    // Scrolls the folder being revealed into the middle of the view, once the model has
    // read what comes before it.
    void revealSoon();
    void reveal();

    QFileSystemModel* model_ = nullptr;
    bool moving_ = false;
    // The folder setDirectory selected, kept in view while the folders above it are read
    // (each folder read pushes it down); empty once the user moves in the tree.
    QString revealing_;
    bool revealDue_ = false;
};

// The shared "Select Data Folder" dialog in which the user names the data block of a
// datalogger run: a results folder and a base name for every file of the run.
class TResultsFolderWindow : public Form {
public:
    TResultsFolderWindow();

    DirectoryListBox* DirectoryListBox1;
    Label* Label2;     // "Current Folder:"
    Label* Label1;     // the results folder, always with a trailing "/"
    Label* Label4;     // "Data Block Name:"
    Edit* Edit1;       // the data block name
    CheckBox* CheckBox1;
    Button* BitBtn1;   // "New Folder"
    Button* BitBtn2;   // "OK"
    Button* BitBtn3;   // "Cancel"

    // True only when the dialog was last closed by OK.
    bool FolderAccepted = false;
    // Folder text and block name as they were before the dialog was shown; Cancel
    // restores them.
    QString RememberedFolder;
    QString RememberedBlockName;
    // Set by OK: the results folder + the block name, and that + ".mpf" when a
    // comparison file was asked for (else empty).
    QString StoreFileBase;
    QString ComparisonFileName;

    void FormCreate(QObject* sender = nullptr);
    void FormShow(QObject* sender = nullptr);
    void FormClose(QObject* sender, CloseAction& action);
    void BitBtn1Click(QObject* sender = nullptr);
    void BitBtn2Click(QObject* sender = nullptr);
    void BitBtn3Click(QObject* sender = nullptr);
    void DirectoryListBox1Change(QObject* sender = nullptr);
    void Edit1KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);

    // Shows the dialog centred and modally; with modalRunner set, that plays the
    // user's part instead of an event loop. Closing runs FormClose either way.
    ModalResult execute();
    std::function<void(TResultsFolderWindow&)> modalRunner;

private:
    // Sets Label1 and moves the tree there without the tree's change handler.
    void showFolder(const QString& folderText);
};

// Created hidden at program start; lives until the end.
extern TResultsFolderWindow* ResultsFolderWindow;
