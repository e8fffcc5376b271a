/*
 * Program entry: the framework macro creates and runs VelmoraApplication.
 */
#include "app/VelmoraApplication.h"

START_JUCE_APPLICATION(vmp::VelmoraApplication)
