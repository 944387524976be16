// placeholder until the archive lands
