/* The stub's sections: the import table, the code and all constant data in
   one section; the zero-filled data; the resources. Every section costs up
   to 511 bytes of file alignment and 40 bytes of header. The section that
   holds the import table must be called .idata here, since the linker
   describes the import directory only from the section of that name; the
   finishing step (tools/stub_finish) renames it .text, maps it read and
   execute only and drops the DOS program from the headers. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .idata __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    /* This cannot be handled with grouped sections; see ld's pe.em. */
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* These zeroes mark the end of the import list. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.rdata)
    *(SORT(.rdata$*))
    *(.rodata)
    *(.rodata.*)
  }
  /* Initialised writable data would need a section of its own; the program
     has none (the builder's StubHeader is constant data, see stub_header.cpp). */
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(.data2)
    *(SORT(.data$*))
  }
  ASSERT(SIZEOF(.data) == 0, "the stub must have no initialised writable data")
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  /DISCARD/ :
  {
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack) *(.gnu.lto_*)
    *(.eh_frame*) *(.pdata*) *(.reloc) *(.CRT*) *(.tls*) *(.ctors) *(.dtors) *(.edata)
  }
}
