// The web interface compiled into the program (generated at build time from the built
// interface; see asset_pack_main.cpp).
#pragma once

#include "assets/asset_table.h"

namespace talvoy::assets {

const AssetTable& embedded_assets();

}  // namespace talvoy::assets
