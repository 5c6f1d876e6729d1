// Placeholder until the host core lands.
