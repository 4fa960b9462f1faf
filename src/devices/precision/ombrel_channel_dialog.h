#pragma once

#include "devices/precision/ombrel_protocol.h"
#include "forms/form.h"

#include <functional>
#include <optional>
#include <vector>

class Button;
class ComboBox;
class Label;

// One of the three channel setup dialogs of an Ombrel window (resistance thermometer,
// thermocouple, 4-20 mA input), built for one call and freed when it closes. A user
// probe is chosen by its place in the probe box, which maps to its probe-grid row.
class OmbrelChannelDialog : public Form {
public:
    enum class Kind { Rtd, Thermocouple, Input };

    // probes: the probe grid's rows 1 to n; request and stored: columns 3 and 4 of the
    // channel's settings row.
    OmbrelChannelDialog(Kind kind, const QString& channel, const std::vector<OmbrelProtocol::Probe>& probes,
                        const QString& request, const QString& stored);

    Label* Heading;
    ComboBox* RtdTypeBox = nullptr;
    ComboBox* UnitsBox = nullptr;
    ComboBox* PrtTypeBox = nullptr;
    ComboBox* CurrentBox = nullptr;
    ComboBox* RangeBox = nullptr;
    ComboBox* TypeBox = nullptr;
    ComboBox* JunctionBox = nullptr;
    ComboBox* ProbeBox;
    Button* OkButton;
    Button* CancelButton;

    // Re-applies which boxes are enabled and which probes are listed, and resets the
    // probe box to "Not Used".
    void RtdTypeChange();
    // The probe-grid row of the probe chosen, 0 for "Not Used".
    int chosenProbe() const;
    // What the choices give (the request, or the message refusing them).
    OmbrelProtocol::ChannelSetup setup() const;

    // Shows the dialog modally: the setup on OK, nothing on Cancel.
    std::optional<OmbrelProtocol::ChannelSetup> execute();
    // Plays the user's part instead of an event loop (tests).
    static std::function<ModalResult(OmbrelChannelDialog&)> modalRunner;

private:
    ComboBox* addBox(const QString& name, const QString& caption, int y, const QStringList& items, int index);
    void listProbes(const QString& typeWord, int selected);

    Kind kind_;
    QString channel_;
    std::vector<OmbrelProtocol::Probe> probes_;
    std::vector<int> probeRows_;   // per probe-box item after "Not Used"
};
