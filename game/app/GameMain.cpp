#include "game/app/OrvantideApp.h"

// Every host links the game through this one function.
std::unique_ptr<rt::Application> rt::createApplication() {
    return std::make_unique<orv::OrvantideApp>();
}
