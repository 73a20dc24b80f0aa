#pragma once
// A destination's file as the program keeps it: a described HTTP upload in the .sxcu format
// (files without "Kind" are read as today), storage of the user's as its kind and settings.
#include "hosts/destinations/SxcuImport.h"

namespace vimbra::destinations {

QByteArray StoredDestination(const Destination& destination);
ImportResult ReadStoredDestination(const QByteArray& json);

} // namespace vimbra::destinations
