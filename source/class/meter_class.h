// Definition and registration of the zell.meter~ class.
#pragma once

// Makes the class with its messages and attributes, registers it in the
// "box" name space and interns the module-wide symbols. Start-up only.
void meter_define_class();
