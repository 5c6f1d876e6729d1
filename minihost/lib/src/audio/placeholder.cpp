// Placeholder until the audio operations land.
