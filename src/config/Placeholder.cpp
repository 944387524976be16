// placeholder until the configuration store lands
