vorelt_add_test(NAME test_instancechannel LABEL unit SOURCES test_instancechannel.cpp LIBS vorelt_platform Qt6::Network)
