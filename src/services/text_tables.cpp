#include "services/text_tables.h"

#include <QCoreApplication>
#include <QFileInfo>

std::array<TextEntry, MessageTextCount> MessageTexts;
std::array<TextEntry, DynamicCaptionCount> DynamicCaptions;
std::array<TextEntry, PropertyCaptionCount> PropertyCaptions;
std::array<QString, BalloonTipCount> BalloonTips;

namespace {

struct DefaultText {
    int index;
    const char* text;
};

const char* const MessageFiller = "Reserved for future dialogue messages.";
const char* const DynamicCaptionFiller = "Reserved for future dynamic captions";
const char* const PropertyCaptionFiller = "Reserved for future property window captions.";
const char* const BalloonTipFiller = "Reserved for future balloon-tips.";

constexpr DefaultText MessageTextDefaults[] = {
    {0, "You have a test running. If you add or remove any data channels you MUST re-start your test. Failure to do so may result in corruption of your test data."},
    {3, "Cannot load translation file, using English captions."},
    {4, "Are you sure you want to exit now?"},
    {5, "You cannot connect devices here, please select a port."},
    {6, "Please drag and drop away from the video connection."},
    {7, "Please drag and drop on to the video connection."},
    {8, "Please Connect Directly to a COM Port"},
    {9, "Please Connect Directly to an F250 channel"},
    {10, "There is already a switchbox on this channel"},
    {11, "Your instrument interface has been loaded.\r\n\r\nPlease start each device and check that it is working OK before proceeding."},
    {12, "Sorry, there was a problem opening this file."},
    {13, "Sorry, there was a problem saving this file."},
    {14, "Serial Port cannot be opened."},
    {15, "Are you sure you wish to remove this instrument from the interface?"},
    {16, "Please enter valid numbers with maximum greater than minimum."},
    {17, "Click the Run button before changing units."},
    {18, "Click the Run button before changing resolution."},
    {19, "Invalid Coefficient A"},
    {20, "Invalid Coefficient B"},
    {21, "Invalid Coefficient C"},
    {22, "Invalid Coefficient D"},
    {23, "Cannot find your coefficient file, values of A, B, C, and D, are being set to 0, 0, 1, and 0 to apply no correction to the reference value"},
    {24, "You have not selected a Reference channel and a Setpoint channel do you wish to run in datalogging only mode ?"},
    {25, "Please make sure that all of your instruments are connected to the interface before starting."},
    {26, "This Data Block might already exist do you wish to proceed ?"},
    {27, "Please enter a valid number."},
    {28, "Deleting this switchbox will re-start the Vexa-7 to which it is connected. Do you wish to proceed?"},
    {29, "You will need to re-start your Vexa-7interface for changes to take effect."},
    {30, "Please enter a valid Data Block name."},
    {31, "You will need to re-start your Tempmaster interface for changes to take effect."},
    {32, "You will need to re-start your Lab Cal interface for changes to take effect."},
    {33, "Please re-enter password."},
    {34, "You will need to re-start the application for your changes to take effect."},
    {35, "Save changes?"},
    {36, "Caution: this box may be in use."},
    {37, "Do you wish to capture the screen image at stability."},
    {38, "is not a valid setpoint, please-enter."},
};

constexpr DefaultText DynamicCaptionDefaults[] = {
    {3, "Hide Tips"},
    {4, "Show Tips"},
    {5, "Drag and Drop devices from Device Pallet to connect"},
    {6, "Reference = "},
    {7, "Invalid Reference"},
    {8, "No reference selected"},
    {9, "No setpoint selected"},
    {10, "Datalogging Only"},
    {11, "Test Complete"},
    {12, "None yet"},
    {13, "Logger Off"},
    {14, "Logger Paused"},
    {17, "Current Interface Data"},
    {18, "Last Data Logged"},
    {19, "Trend Graph"},
    {20, "Test Setup"},
    {21, "Units Under Test"},
    {22, "No Devices Connected"},
    {23, "Value"},
    {24, "Units"},
    {25, "Time"},
    {26, "Date"},
    {27, "Ref"},
    {28, "SP"},
    {29, "Decimals"},
    {30, "Decimal places for"},
    {31, "Chan Mean"},
    {32, "Reference"},
    {33, "Ref Mean"},
    {34, "Setpoint"},
    {35, "Spread Tol"},
    {36, "Offset Tol"},
    {37, "Status"},
    {38, "Temperature"},
    {39, "Setpoint"},
    {40, "Curve-Fit Only"},
    {41, "Thermocouple"},
    {42, "Curve-Fit THEN Convert"},
    {43, "Curve-Fit AFTER Conversion"},
    {44, "milliVolts"},
    {45, "Volts"},
    {46, "microVolts"},
    {47, "Channel Value"},
    {48, "Channel Mean"},
    {49, "Reference"},
    {50, "Reference Mean"},
    {51, "Setpoint"},
    {52, "Setpoint Tol"},
    {53, "Mean Tol"},
    {54, "Channel"},
    {55, "Value"},
    {56, "Units"},
    {57, "Time Acquired"},
    {58, "Log Time"},
    {59, "Log Date"},
    {60, "Serial Number"},
    {61, "Device Type"},
    {62, "Select Reference Channel conversion"},
    {63, "Thermocouple correction method"},
    {64, "Instrument output units"},
    {65, "Curve-Fit ON"},
    {66, "Set Temperature Manually"},
    {67, "Interface"},
    {68, "Remove"},
    {69, "Start"},
    {70, "Graph"},
    {71, "Model"},
    {72, "Job Reference"},
    {73, "Comments"},
};

constexpr DefaultText PropertyCaptionDefaults[] = {
    {0, "Setup"},
    {1, "Value"},
    {2, "Units"},
    {3, "Time"},
    {4, "Date"},
    {5, "Channel A"},
    {6, "Channel B"},
    {7, "Add Master Switchbox"},
    {8, "Add"},
    {9, "Available Switchboxes - Slave - PRT or TC"},
    {10, "None"},
    {11, "Thermocouple"},
    {12, "PRT"},
    {13, "A0 = PRT"},
    {14, "A0 = Thermocouple"},
    {15, "A Expansion Fitted"},
    {16, "B0 = PRT"},
    {17, "B0 = Thermocouple"},
    {18, "B Expansion Fitted"},
    {19, "PRT"},
    {20, "Thermocouple"},
    {21, "Channel Setting Data"},
    {22, "Test"},
    {23, "PRT Master"},
    {24, "PRT Slave"},
    {25, "TC Master"},
    {26, "TC Slave"},
    {27, "Select PRT Standards"},
    {28, "Select Thermocouple Types"},
    {29, "Channel"},
    {30, "Type"},
    {31, "Proc Var"},
    {32, "Setpoint"},
    {33, "Indicator"},
    {34, "Standard"},
    {35, "Standards"},
    {36, "Add Master Switchbox - Slave -PRT"},
};

// Entry 0 is composed when the table is filled.
constexpr DefaultText BalloonTipDefaults[] = {
    {1, "Webcam Support\r\n\r\nInstruments that do not have serial outputs can still be calibrated using Quorvel Kelmar\r\n\r\nUse the still-image facility to photograph displays and devices."},
    {2, "The Connected Devices Panel\r\n\r\nShows available serial (RS232) ports and connected devices\r\n\r\nClick on a device name to show its Properties panel in the box to the right."},
    {3, "Click here to open a \"Quorvel Temperature Data\" file, containing data from previous test runs."},
    {4, "Shows the average value for the cells highlighted in the data-grid above. Empty or non-numeric cells will be ignored."},
    {5, "Test data for each setpoint."},
    {6, "Test Summary.\r\n\r\nThis data summarises the test.\r\n\r\nThe calculated averages for the Channel and Reference Values are shown together with the Setpoint.\r\n\r\nYou can also view this information in Quorvel Builder"},
    {7, "Test Setpoints.\r\n\r\nClick each tab to view data at each of the test setpoints"},
    {8, "Displays the latest data logged to your store-file."},
    {9, "Live data from your devices.\r\n\r\nClick the \"SP\" column to select ONE device as the setpoint provider (bath, block etc).\r\n\r\nClick the \"Ref\" column to select ONE device as the reference temperature provider (thermometer channel, bath PV, block PV etc)."},
    {10, "Set the colours of the data channels plotted on your trend graph."},
    {11, "Set the plot details for your trend graph\r\n\r\nLine thickness, Decimal Places, and Y-Axis range."},
    {12, "A graphical display of the data saved to your store-file\r\n\r\nThe latest 100 recorded values for each channel are plotted. The graph is updated each time new data is logged."},
    {13, "Set the interval at which you want data to be saved to your store-file\r\n\r\nStop, Start and Pause the datalogger."},
    {14, "Show datalogger tips."},
    {15, "Select the number of setpoints you require for your test.\r\n\r\nMaximum = 20\r\n\r\nMinimum = 2"},
    {16, "Spread Tolerance.\r\n\r\nThe maximum permitted difference between the mean reference temperature and each reference temperature reading.\r\n\r\nIts purpose is to ensure that all reference temperature readings lie within an acceptable temperature band."},
    {17, "Offset Limit.\r\n\r\nThe maximum permitted difference between the mean reference temperature and the current setpoint.\r\n\r\nIts purpose is to compensate for any inaccuracy in bath/block temperature at stability."},
    {18, "Stability Check.\r\n\r\nSet the number of reference temperature readings to be used to determine stability. This is use to calculate the average value for the stability check."},
    {19, "The temperature at which the bath/block will return once all setpoints have been completed. In order to save time, this could be the first setpoint of the next test.\r\n\r\nNOTE:  This will only happen if \"Park when test is finished\" is ticked."},
    {20, "Enter your required setpoints here. Only valid numbers will be accepted.\r\n\r\nAny setpoints that contain spaces, letters or other non-numeric characters will be rejected."},
    {21, "The number of readings to record per setpoint upon stability. The saved points must also pass the stability check.\r\n\r\nMaximum = 25\r\n\r\nMinimum = 2"},
    {22, "Run data for each setpoint. Maximum = 20 readings\r\n\r\nClick the bottom tabs to view any channel.\r\n\r\nIndividual readings within the setpoint tolerance show 'TRUE' in the Setpoint Tol column,\r\nmean readings show 'TRUE' in the Mean Tol column."},
    {23, "Sets the datalogger update interval. This also sets the frequency at which your text storefile is updated."},
    {24, "Type in the serial numbers of your units under test, and select the device types from the list that appears when you click 'SET'\r\n\r\nClick the 'OK' button to confirm your selection."},
    {25, "Enter the correction factors for your temperature standard here.\r\n\r\nThe values of both the raw and corrected standard values will be saved to your QRX file.\r\n\r\nThe corrected value is used to determine temperature stability."},
    {26, "List of all store-files that you are creating in the current test.\r\n\r\nFiles of type 'QRX' can be viewed in Data Viewer or Builder\r\n\r\nFiles of type 'txt' can be opened in a word processor (such as MSWord) or a spreadsheet (such as MSExcel)"},
    {27, "For thermocouples, select the correct thermocouple type.\r\n\r\nOtherwise, select 'Curve-Fit Only'"},
    {28, "For use when reference output is in volts\r\n\r\nIf you are correcting the voltage before converting it to temperature, select 'Curve-Fit Voltage THEN convert'\r\n\r\nOtherwise select 'Curve-Fit AFTER Converion'"},
    {29, "Select the voltage units output from the reference instrument.\r\n\r\n(Thermocouples Only)"},
    {30, "Tick to apply coefficients A, B, C, and D in curve-fit.\r\n\r\n(No correction will be applied if empty)"},
};

template <std::size_t N, std::size_t M>
void fillDefaults(std::array<TextEntry, N>& table, const char* filler, const DefaultText (&defaults)[M])
{
    for (TextEntry& entry : table)
        entry.defaultText = QString::fromLatin1(filler);
    for (const DefaultText& d : defaults)
        table[d.index].defaultText = QString::fromLatin1(d.text);
}

} // namespace

void ClearTextTables()
{
    for (TextEntry& entry : MessageTexts)
        entry = {};
    for (TextEntry& entry : DynamicCaptions)
        entry = {};
    for (TextEntry& entry : PropertyCaptions)
        entry = {};
    for (QString& tip : BalloonTips)
        tip.clear();
}

void InitDynamicCaptions()
{
    fillDefaults(DynamicCaptions, DynamicCaptionFiller, DynamicCaptionDefaults);
}

void InitBalloonTipTexts()
{
    for (QString& tip : BalloonTips)
        tip = QString::fromLatin1(BalloonTipFiller);
    for (const DefaultText& d : BalloonTipDefaults)
        BalloonTips[d.index] = QString::fromLatin1(d.text);
    // Composed now, so it names the executable rather than the title the frame sets later.
    const QString title = applicationTitleFor(QCoreApplication::applicationFilePath());
    BalloonTips[0] = (QStringLiteral("The Device Palette\r\n\r\nInstruments supported by ") + title
                      + QStringLiteral(" listed by manufacturer.") + QStringLiteral("\r\n\r\n")
                      + QStringLiteral("Drag-and-drop the icon of your instrument onto one the comports "
                                       "shown on the Connected Devices panel to which it is physically "
                                       "connected."))
                         .left(MaxTextLength);
}

void InitPropertyCaptions()
{
    fillDefaults(PropertyCaptions, PropertyCaptionFiller, PropertyCaptionDefaults);
}

void InitMessageTexts()
{
    fillDefaults(MessageTexts, MessageFiller, MessageTextDefaults);
}

QString defaultMessageText(int index)
{
    for (const DefaultText& d : MessageTextDefaults) {
        if (d.index == index)
            return QString::fromLatin1(d.text);
    }
    return QString::fromLatin1(MessageFiller);
}

QString applicationTitleFor(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

void InitTextTablesWithoutTranslations()
{
    InitMessageTexts();
    InitDynamicCaptions();
    InitPropertyCaptions();
    InitBalloonTipTexts();
    for (TextEntry& entry : MessageTexts)
        entry.current = entry.defaultText;
    for (TextEntry& entry : DynamicCaptions)
        entry.current = entry.defaultText;
    for (TextEntry& entry : PropertyCaptions)
        entry.current = entry.defaultText;
}
