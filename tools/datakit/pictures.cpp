// Every picture, statue model and exhaust description of the kit, in writing order.
#include "kit_pictures.h"
#include "rider_rig.h"

bool pictures_write(const std::string &root) {
  return fonts_write(root) && interface_write(root) && ground_write(root) && sky_write(root) && billboards_pictures_write(root) &&
         bike_textures_write(root) && bike_maps_write(root) && statues_models_write(root) &&
         wheels_models_write(root) && bike_models_write(root) && rider_models_write(root) &&
         pipeinfo_write(root);
}
