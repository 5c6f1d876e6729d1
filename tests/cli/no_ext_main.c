/* A loadable library that is no module: it exports no ext_main. */
int zell_test_not_a_module(void);
int zell_test_not_a_module(void) { return 0; }
