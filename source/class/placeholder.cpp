// Placeholder until the class lands.
