#include "database/core/ini_store.h"
