/*
 * Builds a modal form for one measuring channel, with boxes for the settings of its input kind,
 * and turns the choices into a request. The constructor presets the boxes from the channel's
 * earlier request and stored choices, and listProbes fills the probe box with the user probes of
 * the matching type. On OK, execute calls setup, which hands the box indices to the OmbrelProtocol
 * builders. probeRows_ has to be refilled together with the probe box, because chosenProbe turns a
 * box position into a grid row through it.
 */
#include "devices/precision/ombrel_channel_dialog.h"

#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/label.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

using namespace OmbrelProtocol;

std::function<ModalResult(OmbrelChannelDialog&)> OmbrelChannelDialog::modalRunner;

namespace {

constexpr int captionLeft = 20;
constexpr int boxLeft = 140;
constexpr int boxWidth = 260;
const QString note = QStringLiteral("Settings not used if a User Probe is selected");

}

OmbrelChannelDialog::OmbrelChannelDialog(Kind kind, const QString& channel, const std::vector<Probe>& probes,
                                         const QString& request, const QString& stored)
    : Form(QStringLiteral("TOmbrelChannelDialog"), FormStyle::Normal), kind_(kind), channel_(channel), probes_(probes)
{
    setCaption(QStringLiteral("Ombrel Channel Setup"));
    QFont font(QStringLiteral("arial"), 10);
    setFont(font);
    // The font is set first, so the note is measured as it will be drawn; the form is never
    // narrower than 420 (140 + 260 + 20), which leaves a margin of 20 right of the boxes.
    const int width = 2 * QFontMetrics(font).horizontalAdvance(note);
    setBounds(0, 0, std::max(width, boxLeft + boxWidth + 20), 450);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setBounds((screen->geometry().width() - this->width()) / 2, (screen->geometry().height() - 450) / 2,
                  this->width(), 450);

    // Indexed by the kind's number, so the order must stay that of the enum: Rtd, Thermocouple,
    // Input.
    static const char* const headings[] = {" - Settings for RTD Input", " - Settings for Thermocouple Input",
                                           " - Settings for 4-20mA Input"};
    Heading = new Label(this, QStringLiteral("Heading"));
    Heading->setCaption(QStringLiteral("Channel ") + channel + QString::fromLatin1(headings[int(kind)]));
    Heading->setBounds(boxLeft, 20, 300, 18);

    int noteY = 0;
    switch (kind) {
    case Kind::Rtd: {
        // Stored choices count only if the request is of the plain PRT form. The other dialogs
        // store their fields in another order, so "1|0|5" from a thermocouple would be misread
        // here; an empty text gives the defaults.
        const bool stick = !stored.isEmpty() && request.contains(QLatin1String("IEC60751"));
        const std::vector<int> c = storedChoices(stick ? stored : QString(), {1, 0, 1, 1});
        const int probe = probeOfRequest(request);
        // The TEMP test matters: a resistance request such as "MEAS:SCAL:RES12? 115,NORM,4" has
        // its range where a probe number would stand, and probeOfRequest returns 115 for it. The
        // bounds cover a request naming a probe the list no longer holds.
        const bool probeThermistor = request.contains(QLatin1String("TEMP")) && probe >= 1
                                     && std::size_t(probe) <= probes.size()
                                     && probes[std::size_t(probe - 1)].type.toLower().contains(QLatin1String("thermistor"));
        const bool thermistor = request.contains(QLatin1String("500000")) || probeThermistor;
        RtdTypeBox = addBox(QStringLiteral("RtdTypeBox"), QStringLiteral("RTD Type:"), 50, rtdKinds, thermistor ? 1 : 0);
        UnitsBox = addBox(QStringLiteral("UnitsBox"), QStringLiteral("Units:"), 95, rtdUnits, c[0]);
        PrtTypeBox = addBox(QStringLiteral("PrtTypeBox"), QStringLiteral("PRT Type * :"), 125, prtTypes, c[2]);
        CurrentBox = addBox(QStringLiteral("CurrentBox"), QStringLiteral("Current:"), 155, currents, c[1]);
        RangeBox = addBox(QStringLiteral("RangeBox"), QStringLiteral("Range:"), 185, ranges, c[3]);
        ProbeBox = addBox(QStringLiteral("ProbeBox"), QStringLiteral("User Probe:"), 215, {}, 0);
        noteY = 245;
        // Called directly once all boxes exist, since it touches five of them; this fills the
        // probe box and sets the enabled state for the preset RTD type.
        RtdTypeChange();
        RtdTypeBox->onChange = [this] { RtdTypeChange(); };
        break;
    }
    case Kind::Thermocouple: {
        // Requests with a TYPE field come from this dialog without a user probe; after one with a
        // probe number the boxes start at their defaults.
        const bool stick = !stored.isEmpty() && request.contains(QLatin1String("TYPE"));
        const std::vector<int> c = storedChoices(stick ? stored : QString(), {1, 0, 5});
        UnitsBox = addBox(QStringLiteral("UnitsBox"), QStringLiteral("Units:"), 95, tcUnits, c[0]);
        TypeBox = addBox(QStringLiteral("TypeBox"), QStringLiteral("TC Type *:"), 125, tcTypes, c[2]);
        JunctionBox = addBox(QStringLiteral("JunctionBox"), QStringLiteral("Ref Junc:"), 155, junctions, c[1]);
        ProbeBox = addBox(QStringLiteral("ProbeBox"), QStringLiteral("User Probe:"), 185, {}, 0);
        listProbes(QStringLiteral("thermocouple"), 0);
        noteY = 215;
        break;
    }
    case Kind::Input: {
        // The second field is a position in the probe box, not a grid row: "1|2" presets C and the
        // second 4-20 mA probe listed.
        const std::vector<int> c = storedChoices(stored, {3, 0});
        UnitsBox = addBox(QStringLiteral("UnitsBox"), QStringLiteral("Units:"), 95, inputUnits, c[0]);
        ProbeBox = addBox(QStringLiteral("ProbeBox"), QStringLiteral("User Probe:"), 125, {}, 0);
        listProbes(QStringLiteral("4-20ma"), c[1]);
        break;
    }
    }
    // The input dialog leaves noteY at 0 and so gets no note: none of its boxes is marked with an
    // asterisk.
    if (noteY > 0) {
        auto* noteLabel = new Label(this, QStringLiteral("NoteLabel"));
        noteLabel->setCaption(QStringLiteral("* ") + note);
        noteLabel->setBounds(captionLeft, noteY, 400, 18);
    }

    OkButton = new Button(this, QStringLiteral("OkButton"));
    OkButton->setCaption(QStringLiteral("OK"));
    OkButton->setModalResult(ModalResult::Ok);
    CancelButton = new Button(this, QStringLiteral("CancelButton"));
    CancelButton->setCaption(QStringLiteral("Cancel"));
    CancelButton->setModalResult(ModalResult::Cancel);
    const int buttonWidth = 75;
    const int buttonHeight = 25;
    const int y = clientHeight() - buttonHeight - 20;
    OkButton->setBounds(this->width() / 2 - buttonWidth - 6, y, buttonWidth, buttonHeight);
    CancelButton->setBounds(this->width() / 2 + 4, y, buttonWidth, buttonHeight);
}

ComboBox* OmbrelChannelDialog::addBox(const QString& name, const QString& caption, int y, const QStringList& items,
                                      int index)
{
    auto* label = new Label(this, name + QStringLiteral("Caption"));
    label->setCaption(caption);
    label->setBounds(captionLeft, y + 2, boxLeft - captionLeft - 4, 18);
    auto* box = new ComboBox(this, name);
    box->setStyle(ComboStyle::DropDown);
    box->setItems(items);
    // A stored index can lie beyond the list, as storedChoices sets no upper limit; the first item
    // is taken then.
    box->setItemIndex(index >= 0 && index < items.size() ? index : 0);
    box->setBounds(boxLeft, y, boxWidth, 22);
    return box;
}

// Keeps probeRows_ parallel to the items after "Not Used". With probes of type PRT, thermocouple,
// PRT and the word "prt", the box gets two probes and probeRows_ becomes {1, 3}. The word must be
// lower case, as it is looked for in the lower-cased type.
void OmbrelChannelDialog::listProbes(const QString& typeWord, int selected)
{
    QStringList items{probeNotUsed};
    probeRows_.clear();
    // The RTD dialog's items keep a bar after the name.
    const QString afterName = kind_ == Kind::Rtd ? QStringLiteral("| (Ser No: ") : QStringLiteral(" (Ser No: ");
    for (std::size_t i = 0; i < probes_.size(); ++i) {
        if (!probes_[i].type.toLower().contains(typeWord))
            continue;
        items << QStringLiteral("Name: ") + probes_[i].name + afterName + probes_[i].serial + QLatin1Char(')');
        probeRows_.push_back(int(i) + 1);
    }
    ProbeBox->setItems(items);
    ProbeBox->setItemIndex(selected >= 0 && selected < items.size() ? selected : 0);
}

void OmbrelChannelDialog::RtdTypeChange()
{
    // Any index other than 1 counts as PRT, so a box without a selection leaves the PRT settings
    // usable.
    const bool prt = RtdTypeBox->itemIndex() != 1;
    for (ComboBox* box : {UnitsBox, PrtTypeBox, CurrentBox, RangeBox})
        box->setEnabled(prt);
    // The old selection can't be kept, because the same position would mean another probe in the
    // new list.
    listProbes(prt ? QStringLiteral("prt") : QStringLiteral("thermistor"), 0);
}

int OmbrelChannelDialog::chosenProbe() const
{
    // Item 0 and a missing selection (-1) both give 0. With probeRows_ {1, 3}, item 2 gives row 3.
    const int item = ProbeBox->itemIndex();
    return item >= 1 && std::size_t(item) <= probeRows_.size() ? probeRows_[std::size_t(item - 1)] : 0;
}

// Reads the boxes as they stand, disabled ones included, and changes nothing. A refused choice
// comes back with its refusal text set and an empty request.
ChannelSetup OmbrelChannelDialog::setup() const
{
    switch (kind_) {
    case Kind::Rtd:
        return rtdSetup(channel_, {.kind = RtdTypeBox->itemIndex(), .units = UnitsBox->itemIndex(),
                                   .current = CurrentBox->itemIndex(), .prtType = PrtTypeBox->itemIndex(),
                                   .range = RangeBox->itemIndex(), .probe = chosenProbe()});
    case Kind::Thermocouple:
        return thermocoupleSetup(channel_, {.units = UnitsBox->itemIndex(), .junction = JunctionBox->itemIndex(),
                                            .type = TypeBox->itemIndex(), .probe = chosenProbe()});
    case Kind::Input:
        break;
    }
    return inputSetup(channel_, {.units = UnitsBox->itemIndex(), .probeItem = ProbeBox->itemIndex(),
                                 .probe = chosenProbe()});
}

std::optional<ChannelSetup> OmbrelChannelDialog::execute()
{
    // OK does not mean the choice was accepted: the caller still has to look at the refusal of the
    // setup returned.
    const ModalResult result = modalRunner ? modalRunner(*this) : showModal();
    if (result != ModalResult::Ok)
        return std::nullopt;
    return setup();
}
