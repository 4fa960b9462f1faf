/*
 * Builds the two callbacks that carry check box states between a window and the flags of its
 * interface-file record, matched by position in one list of names.
 */
#include "devices/check_box_flags.h"

#include "forms/check_box.h"
#include "forms/form.h"
#include "interface/interface_file_record.h"

InterfaceFileOptions checkBoxFlags(const QString& deviceName, const QStringList& checkBoxes)
{
    InterfaceFileOptions options;
    options.deviceNames = {deviceName};
    options.capture = [checkBoxes](Form* window, InterfaceFileRecord& record) {
        // Names beyond FlagCount are ignored, and a name that yields no check box leaves its flag
        // as it was.
        for (qsizetype i = 0; i < checkBoxes.size() && i < InterfaceFileRecord::FlagCount; ++i)
            if (auto* box = window->component<CheckBox>(checkBoxes.at(i)))
                record.flags[std::size_t(i)] = box->checked();
    };
    options.restore = [checkBoxes](Form* window, const InterfaceFileRecord& record) {
        for (qsizetype i = 0; i < checkBoxes.size() && i < InterfaceFileRecord::FlagCount; ++i)
            if (auto* box = window->component<CheckBox>(checkBoxes.at(i)))
                box->setChecked(record.flags[std::size_t(i)]);
    };
    return options;
}
