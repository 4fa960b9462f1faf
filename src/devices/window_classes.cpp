#include "devices/window_classes.h"

// One line per built window class; its own file defines the registration.
#define INSTRUMENT_WINDOW_CLASSES(X) \
    X(TJulaboBathWindow)          \
    X(THaakeBathWindow)           \
    X(THart7012Window)            \
    X(TLaudaBathWindow)           \
    X(TVWRBathWindow)             \
    X(TFluke6109WellWindow)       \
    X(THartWellWindow)            \
    X(THartFurnaceWindow)         \
    X(THartSurfaceProbeWindow)    \
    X(TFluke9173Window)           \
    X(TFluke4180IRWindow)         \
    X(TMensorCPC3000Window)       \
    X(TEurotherm2000Window)       \
    X(TRCKFB900Window)            \
    X(TDravenorLiquidBathWindow)  \
    X(TAccuthermFTBWindow)        \
    X(TWIKABathWindow)            \
    X(TKambicBathWindow)          \
    X(TSwitchboxWindow)           \
    X(TTCSwitchboxWindow)         \
    X(TVexa7Window)               \
    X(TVexa2Window)               \
    X(TVexa22Window)              \
    X(TVexa10Window)              \
    X(TPyxantWindow)              \
    X(TPyxantSBWindow)            \
    X(TOmbrelWindow)              \
    X(TOmbrelTCPWindow)           \
    X(TDravenorAdvancedWindow)    \
    X(TAdditel875Window)          \
    X(TOmbrelSBWindow)            \
    X(TTempmasterWindow)          \
    X(TLabCalPlusWindow)          \
    X(TCropico3001Window)         \
    X(TVexa1Window)               \
    X(TMartel3001Window)          \
    X(TUniversalWindow)           \
    X(TDostmann4200Window)        \
    X(TDostmannDMM1000Window)     \
    X(TDostmann600Window)         \
    X(TJofraDTIWindow)            \
    X(TAnville415Window)          \
    X(TPellworthWindow)           \
    X(TPellworthFFi3Window)       \
    X(TF200Window)                \
    X(TCTR3000Window)             \
    X(TF250Window)                \
    X(THART1520Window)            \
    X(TF150Window)                \
    X(TPHP601Window)              \
    X(THART1529Window)            \
    X(TPrema3040Window)           \
    X(TAccuTemp2Window)           \
    X(TSelbrynWindow)             \
    X(TTechneBlockWindow)         \
    X(TDruckDBCWindow)            \
    X(TASLBxxxWindow)             \
    X(TTecal700Window)            \
    X(TJofraCTCWindow)            \
    X(TWIKACTD9300Window)         \
    X(TSuperDAQWindow)            \
    X(TFlukeSTIKWindow)           \
    X(TSuperThermometerWindow)    \
    X(TBlackStackWindow)          \
    X(THartProtocolWindow)        \
    X(TGarvoltTransmitterWindow)  \
    X(TGarvoltReceiverWindow)     \
    X(TGP10EthernetWindow)        \
    X(TDravenorBathWindow)        \
    X(TDravenorBathWindowS)       \
    X(TDravenorBlackBodyWindow)   \
    X(TVideoWindow)

#define DECLARE_REGISTRATION(Class) void registerWindowClass_##Class();
INSTRUMENT_WINDOW_CLASSES(DECLARE_REGISTRATION)

void registerInstrumentWindowClasses()
{
#define CALL_REGISTRATION(Class) registerWindowClass_##Class();
    INSTRUMENT_WINDOW_CLASSES(CALL_REGISTRATION)
}
