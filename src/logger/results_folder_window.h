#pragma once

#include "forms/form.h"

// The shared "Select Data Folder" dialog in which the user names the data block of a
// datalogger run. Created hidden at program start; its folder list and settings come
// with the datalogger's test run.
class TResultsFolderWindow : public Form {
public:
    TResultsFolderWindow();
};

// Created hidden at program start; lives until the end.
extern TResultsFolderWindow* ResultsFolderWindow;
