#include "shell/MainServices.h"

namespace mv {

namespace {
TMainServices DefaultMainServices;
TMainServices* CurrentMainServices = &DefaultMainServices;
} // namespace

TMainServices& MainServices() {
    return *CurrentMainServices;
}

void SetMainServices(TMainServices* Services) {
    CurrentMainServices = Services ? Services : &DefaultMainServices;
}

} // namespace mv
