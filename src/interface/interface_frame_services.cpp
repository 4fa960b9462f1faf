#include "interface/interface_frame_services.h"

InterfaceFrameServices& interfaceFrameServices()
{
    static InterfaceFrameServices services;
    return services;
}
