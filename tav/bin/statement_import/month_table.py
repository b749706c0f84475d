"""The names of the months in the languages of the C library's locale sources, as the locales write
them (lower case): full and abbreviated, in their own and their genitive forms. A name that is another
month's in another language is left out. Written by scripts/make_month_table.py; do not edit."""

# language -> {name: month}
MONTHS_BY_LANGUAGE = {
    'aa': {
        'agd': 4, 'cax': 5, 'cig': 3, 'dit': 10, 'diteli': 10, 'kax': 12, 'leq': 8, 'leqeeni': 8, 'liiqen': 8, 'nah': 2,
        'qad': 7, 'qas': 6, 'qun': 1, 'way': 9, 'waysu': 9, 'xim': 11, 'ximoli': 11,
    },
    'aa@saaho': {
        'agd': 4, 'cax': 5, 'cig': 3, 'dit': 10, 'diteli': 10, 'kax': 12, 'leq': 8, 'liiqen': 8, 'nah': 2, 'qad': 7,
        'qas': 6, 'qun': 1, 'way': 9, 'waysu': 9, 'xim': 11, 'ximoli': 11,
    },
    'ab': {
        'абҵ': 11, 'абҵара': 11, 'ажь': 1, 'ажьырныҳәа': 1, 'жьҭ': 10, 'жьҭаара': 10, 'жәаб': 2, 'жәабран': 2, 'лаҵ': 5,
        'лаҵара': 5, 'мшаԥы': 4, 'нанҳә': 8, 'нанҳәа': 8, 'рашә': 6, 'рашәара': 6, 'хәажә': 3, 'хәажәкыра': 3,
        'цәыб': 9, 'цәыббра': 9, 'ԥхынгә': 7, 'ԥхынгәы': 7, 'ԥхынҷ': 12, 'ԥхынҷкәын': 12,
    },
    'af': {
        'apr': 4, 'april': 4, 'aug': 8, 'augustus': 8, 'des': 12, 'desember': 12, 'feb': 2, 'februarie': 2,
        'januarie': 1, 'jul': 7, 'julie': 7, 'jun': 6, 'junie': 6, 'maart': 3, 'mei': 5, 'mrt': 3, 'nov': 11,
        'november': 11, 'okt': 10, 'oktober': 10, 'sep': 9, 'september': 9,
    },
    'agr': {
        'daiktatin': 9, 'dait': 9, 'ipam': 10, 'ipamtatin': 10, 'keg': 5, 'kegketin': 5, 'kuntutin': 7, 'kup': 2,
        'kupitin': 2, 'pet': 1, 'petsatin': 1, 'sakamtin': 12, 'shin': 11, 'shinutin': 11, 'tay': 4, 'tayutin': 4,
        'teg': 6, 'tegmatin': 6, 'uya': 3, 'uyaitin': 3, 'yag': 8, 'yagkujutin': 8,
    },
    'am': {
        'ማርች': 3, 'ሴፕቴ': 9, 'ሴፕቴምበር': 9, 'ኖቬም': 11, 'ኖቬምበር': 11, 'ኤፕረ': 4, 'ኤፕሪል': 4, 'ኦክተ': 10, 'ኦክቶበር': 10, 'ኦገስ': 8,
        'ኦገስት': 8, 'ዲሴም': 12, 'ዲሴምበር': 12, 'ጁላይ': 7, 'ጃንዩ': 1, 'ጃንዩወሪ': 1, 'ፌብሩ': 2, 'ፌብሩወሪ': 2,
    },
    'an': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'avi': 12, 'aviento': 12, 'chinero': 1, 'chl': 7, 'chn': 6,
        'chuliol': 7, 'chunyo': 6, 'feb': 2, 'febrero': 2, 'mar': 3, 'marzo': 3, 'may': 5, 'mayo': 5, 'nov': 11,
        'noviembre': 11, 'oct': 10, 'octubre': 10, 'set': 9, 'setiembre': 9,
    },
    'anp': {
        'अक्टूबर': 10, 'अगस्त': 8, 'अप्रैल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसंबर': 12, 'नवंबर': 11, 'फरवरी': 2,
        'मार्च': 3, 'सितंबर': 9,
    },
    'ar': {
        'آذار': 3, 'أبر': 4, 'أبريل': 4, 'أغس': 8, 'أغسطس': 8, 'أفريل': 4, 'أكت': 10, 'أكتوبر': 10, 'أوت': 8, 'أيار': 5,
        'أيلول': 9, 'تموز': 7, 'جانفي': 1, 'جوان': 6, 'جويلية': 7, 'حزيران': 6, 'دجنبر': 12, 'ديس': 12, 'ديسمبر': 12,
        'سبت': 9, 'سبتمبر': 9, 'شباط': 2, 'شتنبر': 9, 'غشت': 8, 'فبر': 2, 'فبراير': 2, 'فيفري': 2, 'مار': 3, 'مارس': 3,
        'ماي': 5, 'مايو': 5, 'نوف': 11, 'نوفمبر': 11, 'نونبر': 11, 'نيسان': 4, 'ينا': 1, 'يناير': 1, 'يول': 7,
        'يوليو': 7, 'يوليوز': 7, 'يون': 6, 'يونيو': 6,
    },
    'as': {
        'অক্টো': 10, 'অক্টোবৰ': 10, 'আগষ্ট': 8, 'এপ্ৰিল': 4, 'ছেপ্তেম্বৰ': 9, 'জানুৱাৰী': 1, 'জুলাই': 7, 'ডিচেম্বৰ': 12,
        'নৱেম্বৰ': 11, 'ফেব্ৰু': 2, 'ফেব্ৰুৱাৰী': 2, 'মাৰ্চ': 3, 'সেপ্ট': 9,
    },
    'ast': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agostu': 8, 'avi': 12, 'avientu': 12, 'feb': 2, 'febreru': 2, 'mar': 3,
        'marzu': 3, 'may': 5, 'mayu': 5, 'och': 10, 'ochobre': 10, 'pay': 11, 'payares': 11, 'set': 9, 'setiembre': 9,
        'xin': 1, 'xineru': 1, 'xnt': 7, 'xun': 6, 'xunetu': 7, 'xunu': 6,
    },
    'ayc': {
        'awr': 4, 'awrila': 4, 'awu': 8, 'awustu': 8, 'ini': 1, 'inïru': 1, 'jul': 7, 'julyu': 7, 'jun': 6, 'junyu': 6,
        'mar': 3, 'marsu': 3, 'may': 5, 'mayu': 5, 'nuw': 11, 'nuwimri': 11, 'phi': 2, 'phiwriru': 2, 'ris': 12,
        'risimri': 12, 'sit': 9, 'sitimri': 9, 'ukt': 10, 'uktuwri': 10,
    },
    'az': {
        'apr': 4, 'aprel': 4, 'avq': 8, 'avqust': 8, 'dek': 12, 'dekabr': 12, 'fev': 2, 'fevral': 2, 'iyul': 7,
        'iyun': 6, 'i̇yl': 7, 'i̇yn': 6, 'mar': 3, 'mart': 3, 'may': 5, 'noy': 11, 'noyabr': 11, 'okt': 10,
        'oktyabr': 10, 'sen': 9, 'sentyabr': 9, 'yanvar': 1, 'آقۇست': 8, 'آوریل': 4, 'اوْکتوْبر': 10, 'جولای': 7,
        'دسامبر': 12, 'سپتامبر': 9, 'فوریه': 2, 'مئی': 5, 'مارس': 3, 'نوْوامبر': 11, 'ژانویه': 1, 'ژوئن': 6,
    },
    'be': {
        'вер': 9, 'верасень': 9, 'верасня': 9, 'жні': 8, 'жнівень': 8, 'жніўня': 8, 'кас': 10, 'кастрычнік': 10,
        'кастрычніка': 10, 'кра': 4, 'красавік': 4, 'красавіка': 4, 'лют': 2, 'лютага': 2, 'люты': 2, 'ліп': 7,
        'ліпень': 7, 'ліпеня': 7, 'ліс': 11, 'лістапад': 11, 'лістапада': 11, 'май': 5, 'мая': 5, 'сак': 3,
        'сакавік': 3, 'сакавіка': 3, 'сне': 12, 'снежань': 12, 'снежня': 12, 'сту': 1, 'студзень': 1, 'студзеня': 1,
        'чэр': 6, 'чэрвень': 6, 'чэрвеня': 6,
    },
    'be@latin': {
        'kastryčnik': 10, 'kastryčnika': 10, 'kra': 4, 'krasavik': 4, 'krasavika': 4, 'lipienia': 7, 'lipień': 7,
        'listapad': 11, 'listapada': 11, 'lut': 2, 'lutaha': 2, 'luty': 2, 'maja': 5, 'sakavik': 3, 'sakavika': 3,
        'studzienia': 1, 'studzień': 1, 'vie': 9, 'vierasień': 9, 'vieraśnia': 9, 'čer': 6, 'červienia': 6,
        'červień': 6, 'śni': 12, 'śniežań': 12, 'śniežnia': 12, 'žni': 8, 'žnivień': 8, 'žniŭnia': 8,
    },
    'bem': {
        'dis': 12, 'disemba': 12, 'epr': 4, 'epreo': 4, 'feb': 2, 'februari': 2, 'januari': 1, 'jul': 7, 'julai': 7,
        'jun': 6, 'juni': 6, 'mac': 3, 'machi': 3, 'mei': 5, 'nov': 11, 'novemba': 11, 'oga': 8, 'ogasti': 8, 'okt': 10,
        'oktoba': 10, 'sep': 9, 'septemba': 9,
    },
    'ber': {
        'apr': 4, 'aprel': 4, 'avq': 8, 'avqust': 8, 'dek': 12, 'dekabr': 12, 'fev': 2, 'fevral': 2, 'iyul': 7,
        'iyun': 6, 'i̇yl': 7, 'i̇yn': 6, 'mar': 3, 'mart': 3, 'may': 5, 'noy': 11, 'noyabr': 11, 'okt': 10,
        'oktyabr': 10, 'sen': 9, 'sentyabr': 9, 'yanvar': 1,
    },
    'bg': {
        'авг': 8, 'август': 8, 'апр': 4, 'април': 4, 'дек': 12, 'декември': 12, 'май': 5, 'мар': 3, 'март': 3,
        'ное': 11, 'ноември': 11, 'окт': 10, 'октомври': 10, 'сеп': 9, 'септември': 9, 'фев': 2, 'февруари': 2,
        'юли': 7, 'юни': 6, 'яну': 1, 'януари': 1,
    },
    'bhb': {
        'apr': 4, 'april': 4, 'aug': 8, 'august': 8, 'dec': 12, 'december': 12, 'feb': 2, 'february': 2, 'january': 1,
        'jul': 7, 'july': 7, 'jun': 6, 'june': 6, 'mar': 3, 'march': 3, 'may': 5, 'nov': 11, 'november': 11, 'oct': 10,
        'october': 10, 'sep': 9, 'september': 9,
    },
    'bho': {
        'अक्टूबर': 10, 'अगस्त': 8, 'अप्रैल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसम्बर': 12, 'नवम्बर': 11, 'फरवरी': 2,
        'मार्च': 3, 'सितम्बर': 9,
    },
    'bi': {
        'dis': 12, 'disemba': 12, 'epr': 4, 'epril': 4, 'feb': 2, 'febwari': 2, 'jenuware': 1, 'jul': 7, 'julae': 7,
        'jun': 6, 'mei': 5, 'nov': 11, 'novemba': 11, 'ogis': 8, 'ogs': 8, 'okt': 10, 'oktoba': 10, 'sep': 9,
        'septemba': 9,
    },
    'bn': {
        'অক্টোবর': 10, 'আগস্ট': 8, 'এপ্রিল': 4, 'জানুয়ারী': 1, 'জুলাই': 7, 'ডিসেম্বর': 12, 'নভেম্বর': 11,
        'ফেব্রুয়ারী': 2, 'মার্চ': 3, 'সেপ্টেম্বর': 9,
    },
    'br': {
        'cʼhw': 2, 'cʼhwevrer': 2, 'ebr': 4, 'ebrel': 4, 'eos': 8, 'eost': 8, 'gen': 1, 'genver': 1, 'gou': 7,
        'gouere': 7, 'gwe': 9, 'gwengolo': 9, 'ker': 12, 'kerzu': 12, 'meu': 3, 'meurzh': 3, 'mezh': 6, 'mezheven': 6,
    },
    'brx': {
        'अखथबर': 10, 'आगस्थ': 8, 'एप्रिल': 4, 'एफ्रिल': 4, 'जानुवारी': 1, 'जुलाइ': 7, 'दिसेज्ब़र': 12, 'नबेज्ब़र': 11,
        'फेब्रुवारी': 2, 'मार्स': 3, 'सेबथेज्ब़र': 9,
    },
    'bs': {
        'apr': 4, 'april': 4, 'aug': 8, 'august': 8, 'dec': 12, 'decembar': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mar': 3, 'mart': 3, 'nov': 11, 'novembar': 11, 'okt': 10,
        'oktobar': 10, 'sep': 9, 'septembar': 9,
    },
    'byn': {
        'ልደት': 1, 'ልደትሪ': 1, 'መተሉ': 10, 'ማርያ': 8, 'ተሕሳ': 12, 'ተሕሳስሪ': 12, 'ካብኽ': 2, 'ካብኽብቲ': 2, 'ክቢቅ': 5, 'ክቢቅሪ': 5,
        'ክብላ': 3, 'ኰርኩ': 7, 'ያኸኒ': 9, 'ፋጅኺ': 4, 'ፋጅኺሪ': 4,
    },
    'ca': {
        'abr': 4, 'abr.': 4, 'abril': 4, 'agost': 8, 'des': 12, 'des.': 12, 'desembre': 12, 'febr': 2, 'febr.': 2,
        'febrer': 2, 'gen': 1, 'gen.': 1, 'gener': 1, 'jul': 7, 'jul.': 7, 'juliol': 7, 'juny': 6, 'maig': 5, 'març': 3,
        'nov': 11, 'nov.': 11, 'novembre': 11, 'oct': 10, 'oct.': 10, 'octubre': 10, 'set': 9, 'set.': 9, 'setembre': 9,
    },
    'ce': {
        'авг': 8, 'август': 8, 'апр': 4, 'апрель': 4, 'дек': 12, 'декабрь': 12, 'июл': 7, 'июль': 7, 'июн': 6,
        'июнь': 6, 'май': 5, 'мар': 3, 'март': 3, 'ноя': 11, 'ноябрь': 11, 'окт': 10, 'октябрь': 10, 'сен': 9,
        'сентябрь': 9, 'фев': 2, 'февраль': 2, 'янв': 1, 'январь': 1,
    },
    'chr': {
        'ꭰꮒꮝꭼꮨ': 5, 'ꭰꮕᏹ': 3, 'ꭴꮓꮈꮤꮕ': 1, 'ꭵꮝꭹᏹ': 12, 'ꭶꮆꮒ': 8, 'ꭷꭶꮅ': 2, 'ꭷꮼꮒ': 4, 'ꭻᏸꮙꮒ': 7, 'ꮕꮣꮥꮖ': 11, 'ꮥꭽꮇᏹ': 6,
        'ꮪꮅꮝꮧ': 9, 'ꮪꮒꮕꮧ': 10,
    },
    'ckb': {
        'ئاب': 8, 'ئاز': 3, 'ئازار': 3, 'ئای': 5, 'ئایار': 5, 'ئەی': 9, 'ئەیلوول': 9, 'تەم': 7, 'تەموز': 7, 'حوز': 6,
        'حوزەیران': 6, 'شوب': 2, 'شوبات': 2, 'نیس': 4, 'نیسان': 4,
    },
    'cmn': {
        '十一月': 11, '十二月': 12,
    },
    'crh': {
        'apr': 4, 'aprel': 4, 'avg': 8, 'avgust': 8, 'dek': 12, 'dekabr': 12, 'fev': 2, 'fevral': 2, 'i̇yl': 7,
        'i̇yn': 6, 'i̇yul': 7, 'i̇yun': 6, 'mar': 3, 'mart': 3, 'may': 5, 'mayıs': 5, 'noy': 11, 'noyabr': 11,
        'okt': 10, 'oktâbr': 10, 'sen': 9, 'sentâbr': 9, 'yanvar': 1,
    },
    'cs': {
        'bře': 3, 'březen': 3, 'března': 3, 'dub': 4, 'duben': 4, 'dubna': 4, 'kvě': 5, 'květen': 5, 'května': 5,
        'led': 1, 'leden': 1, 'ledna': 1, 'listopadu': 11, 'pro': 12, 'prosince': 12, 'prosinec': 12, 'srpen': 8,
        'srpna': 8, 'zář': 9, 'září': 9, 'úno': 2, 'únor': 2, 'února': 2, 'čec': 7, 'čen': 6, 'červen': 6,
        'července': 7, 'červenec': 7, 'června': 6, 'říj': 10, 'říjen': 10, 'října': 10,
    },
    'csb': {
        'cze': 6, 'czerwińc': 6, 'czerwińca': 6, 'gro': 2, 'gromicznik': 2, 'gromicznika': 2, 'gòd': 12, 'gòdnik': 12,
        'gòdnika': 12, 'lëp': 7, 'lëpińc': 7, 'lëpińca': 7, 'lës': 11, 'lëstopadnik': 11, 'lëstopadnika': 11, 'maja': 5,
        'môj': 5, 'rujana': 10, 'str': 3, 'strëmiannik': 3, 'strëmiannika': 3, 'stë': 1, 'stëcznik': 1, 'stëcznika': 1,
        'séw': 9, 'séwnik': 9, 'séwnika': 9, 'zél': 8, 'zélnik': 8, 'zélnika': 8, 'łżë': 4, 'łżëkwiat': 4,
        'łżëkwiata': 4,
    },
    'cv': {
        'aka': 4, 'avă': 9, 'avăn': 9, 'cük': 11, 'jup': 10, 'jupa': 10, 'kăr': 1, 'kărlac': 1, 'nar': 2, 'narăs': 2,
        'puš': 3, 'raš': 12, 'raštav': 12, 'ută': 7, 'şur': 8, 'şurla': 8, 'şĕr': 6, 'şĕrtme': 6,
    },
    'cy': {
        'aws': 8, 'awst': 8, 'chw': 2, 'chwefror': 2, 'ebr': 4, 'ebrill': 4, 'gor': 7, 'gorffennaf': 7, 'hyd': 10,
        'hydref': 10, 'ion': 1, 'ionawr': 1, 'mai': 5, 'mawrth': 3, 'med': 9, 'medi': 9, 'meh': 6, 'mehefin': 6,
        'rha': 12, 'rhagfyr': 12, 'tach': 11, 'tachwedd': 11,
    },
    'da': {
        'apr': 4, 'april': 4, 'aug': 8, 'august': 8, 'dec': 12, 'december': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mar': 3, 'marts': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'de': {
        'apr': 4, 'april': 4, 'aug': 8, 'august': 8, 'dez': 12, 'dezember': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'jänner': 1, 'mai': 5, 'mär': 3, 'märz': 3, 'nov': 11, 'november': 11,
        'okt': 10, 'oktober': 10, 'sep': 9, 'september': 9,
    },
    'doi': {
        'अक्तूबर': 10, 'अगस्त': 8, 'एप्रैल': 4, 'जनवरी': 1, 'दिसंबर': 12, 'नवंबर': 11, 'फरवरी': 2, 'मार्च': 3,
        'सितंबर': 9,
    },
    'dsb': {
        'apr': 4, 'apryl': 4, 'apryla': 4, 'awg': 8, 'awgust': 8, 'awgusta': 8, 'dec': 12, 'december': 12,
        'decembra': 12, 'feb': 2, 'februar': 2, 'februara': 2, 'januar': 1, 'januara': 1, 'jul': 7, 'julij': 7,
        'julija': 7, 'jun': 6, 'junij': 6, 'junija': 6, 'maja': 5, 'měr': 3, 'měrc': 3, 'měrca': 3, 'now': 11,
        'nowember': 11, 'nowembra': 11, 'okt': 10, 'oktober': 10, 'oktobra': 10, 'sep': 9, 'september': 9,
        'septembra': 9,
    },
    'dv': {
        'ނޮވެންބަރ': 11, 'އެޕްރީލް': 4, 'އޮކްޓޫބަރ': 10, 'އޮގަސްޓް': 8, 'މާރޗް': 3, 'ފެބްރުއަރީ': 2, 'ސެޕްޓެންބަރ': 9,
        'ޑިސެންބަރ': 12, 'ޖުލައި': 7, 'ޖެނުއަރީ': 1,
    },
    'el': {
        'απρ': 4, 'απρίλιος': 4, 'απριλίου': 4, 'αυγ': 8, 'αυγούστου': 8, 'αύγ': 8, 'αύγουστος': 8, 'δεκ': 12,
        'δεκέμβριος': 12, 'δεκεμβρίου': 12, 'ιαν': 1, 'ιανουάριος': 1, 'ιανουαρίου': 1, 'ιουλ': 7, 'ιουλίου': 7,
        'ιουν': 6, 'ιουνίου': 6, 'ιούλ': 7, 'ιούλιος': 7, 'ιούν': 6, 'ιούνιος': 6, 'μάι': 5, 'μάιος': 5, 'μάρ': 3,
        'μάρτιος': 3, 'μαΐ': 5, 'μαΐου': 5, 'μαρ': 3, 'μαρτίου': 3, 'νοέ': 11, 'νοέμβριος': 11, 'νοε': 11,
        'νοεμβρίου': 11, 'οκτ': 10, 'οκτωβρίου': 10, 'οκτώβριος': 10, 'σεπ': 9, 'σεπτέμβριος': 9, 'σεπτεμβρίου': 9,
        'φεβ': 2, 'φεβρουάριος': 2, 'φεβρουαρίου': 2,
    },
    'es': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dic': 12, 'diciembre': 12, 'ene': 1, 'enero': 1, 'feb': 2,
        'febrero': 2, 'jul': 7, 'julio': 7, 'jun': 6, 'junio': 6, 'mar': 3, 'marzo': 3, 'may': 5, 'mayo': 5, 'nov': 11,
        'noviembre': 11, 'oct': 10, 'octubre': 10, 'sep': 9, 'septiembre': 9, 'set': 9, 'setiembre': 9,
    },
    'es@euro': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dic': 12, 'diciembre': 12, 'ene': 1, 'enero': 1, 'feb': 2,
        'febrero': 2, 'jul': 7, 'julio': 7, 'jun': 6, 'junio': 6, 'mar': 3, 'marzo': 3, 'may': 5, 'mayo': 5, 'nov': 11,
        'noviembre': 11, 'oct': 10, 'octubre': 10, 'sep': 9, 'septiembre': 9,
    },
    'et': {
        'apr': 4, 'aprill': 4, 'aug': 8, 'august': 8, 'dets': 12, 'detsember': 12, 'jaan': 1, 'jaanuar': 1, 'juuli': 7,
        'juuni': 6, 'mai': 5, 'märts': 3, 'nov': 11, 'november': 11, 'okt': 10, 'oktoober': 10, 'sept': 9,
        'september': 9, 'veebr': 2, 'veebruar': 2,
    },
    'eu': {
        'abe': 12, 'abendua': 12, 'abu': 8, 'abuztua': 8, 'api': 4, 'apirila': 4, 'aza': 11, 'azaroa': 11, 'eka': 6,
        'ekaina': 6, 'ira': 9, 'iraila': 9, 'mai': 5, 'maiatza': 5, 'mar': 3, 'martxoa': 3, 'ots': 2, 'otsaila': 2,
        'urr': 10, 'urria': 10, 'urt': 1, 'urtarrila': 1, 'uzt': 7, 'uztaila': 7,
    },
    'fa': {
        'آوریل': 4, 'اكتبر': 10, 'اوت': 8, 'دسامبر': 12, 'سپتامبر': 9, 'فوریه': 2, 'مارس': 3, 'نوامبر': 11, 'ژانویه': 1,
        'ژوئن': 6, 'ژوئیه': 7,
    },
    'ff': {
        'bow': 12, 'bowte': 12, 'col': 2, 'colte': 2, 'duu': 5, 'duujal': 5, 'jolal': 11, 'juk': 8, 'juko': 8,
        'korse': 6, 'mbo': 3, 'mbooy': 3, 'morso': 7, 'seeɗto': 4, 'sii': 1, 'siilo': 1, 'siilto': 9, 'slt': 9,
        'yar': 10, 'yarkomaa': 10,
    },
    'fi': {
        'elo': 8, 'elokuu': 8, 'heinä': 7, 'heinäkuu': 7, 'helmi': 2, 'helmikuu': 2, 'huhti': 4, 'huhtikuu': 4,
        'joulu': 12, 'joulukuu': 12, 'kesä': 6, 'kesäkuu': 6, 'loka': 10, 'lokakuu': 10, 'maalis': 3, 'maaliskuu': 3,
        'marras': 11, 'marraskuu': 11, 'syys': 9, 'syyskuu': 9, 'tammi': 1, 'tammikuu': 1, 'touko': 5, 'toukokuu': 5,
    },
    'fil': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dis': 12, 'disyembre': 12, 'ene': 1, 'enero': 1, 'hul': 7,
        'hulyo': 7, 'hun': 6, 'hunyo': 6, 'mar': 3, 'marso': 3, 'may': 5, 'mayo': 5, 'nob': 11, 'nobyembre': 11,
        'okt': 10, 'oktubre': 10, 'peb': 2, 'pebrero': 2, 'set': 9, 'setyembre': 9,
    },
    'fo': {
        'apr': 4, 'apríl': 4, 'aug': 8, 'august': 8, 'des': 12, 'desember': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mai': 5, 'mar': 3, 'mars': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'fr': {
        'aoû': 8, 'août': 8, 'avr': 4, 'avril': 4, 'déc': 12, 'déc.': 12, 'décembre': 12, 'fév': 2, 'févr': 2,
        'févr.': 2, 'février': 2, 'janv': 1, 'janv.': 1, 'janvier': 1, 'jui': 7, 'juil': 7, 'juil.': 7, 'juillet': 7,
        'juin': 6, 'jun': 6, 'mai': 5, 'mar': 3, 'mars': 3, 'nov': 11, 'nov.': 11, 'novembre': 11, 'oct': 10,
        'oct.': 10, 'octobre': 10, 'sep': 9, 'sept': 9, 'sept.': 9, 'septembre': 9,
    },
    'fur': {
        'avo': 8, 'avost': 8, 'avr': 4, 'avrîl': 4, 'dic': 12, 'dicembar': 12, 'fev': 2, 'fevrâr': 2, 'jug': 6,
        'jugn': 6, 'lui': 7, 'mai': 5, 'mar': 3, 'març': 3, 'nov': 11, 'novembar': 11, 'otu': 10, 'otubar': 10,
        'set': 9, 'setembar': 9, 'zen': 1, 'zenâr': 1,
    },
    'fy': {
        'apr': 4, 'aprell': 4, 'april': 4, 'aug': 8, 'august': 8, 'augustus': 8, 'des': 12, 'desimber': 12, 'dez': 12,
        'dezamba': 12, 'feb': 2, 'febrewaris': 2, 'februwoa': 2, 'jannewaris': 1, 'jaunuwoa': 1, 'jul': 7, 'juli': 7,
        'july': 7, 'jun': 6, 'juni': 6, 'juny': 6, 'maaie': 5, 'maart': 3, 'mai': 5, 'moaz': 3, 'moz': 3, 'mrt': 3,
        'nov': 11, 'novimber': 11, 'now': 11, 'nowamba': 11, 'okt': 10, 'oktoba': 10, 'oktober': 10, 'sep': 9,
        'septamba': 9, 'septimber': 9,
    },
    'ga': {
        'aib': 4, 'aibreán': 4, 'beal': 5, 'bealtaine': 5, 'dfómh': 10, 'ean': 1, 'eanáir': 1, 'feabh': 2, 'feabhra': 2,
        'iúil': 7, 'lún': 8, 'lúnasa': 8, 'meith': 6, 'meitheamh': 6, 'mfómh': 9, 'márta': 3, 'noll': 12, 'nollaig': 12,
        'samh': 11, 'samhain': 11,
    },
    'gd': {
        'cèit': 5, 'dàmh': 10, 'dùbh': 12, 'faoi': 1, 'gearr': 2, 'gibl': 4, 'iuch': 7, 'lùna': 8, 'màrt': 3,
        'samh': 11, 'sult': 9, 'ògmh': 6,
    },
    'gez': {
        'ሐመለ': 7, 'መገበ': 3, 'ማርች': 3, 'ሠንየ': 6, 'ሴፕቴ': 9, 'ሴፕቴምበር': 9, 'ኀሠሠ': 12, 'ኀደረ': 11, 'ነሐሰ': 8, 'ኖቬም': 11,
        'ኖቬምበር': 11, 'አኀዘ': 4, 'ኤፕረ': 4, 'ኤፕረል': 4, 'ኦክተ': 10, 'ኦክተውበር': 10, 'ኦገስ': 8, 'ኦገስት': 8, 'ከረመ': 9, 'ከተተ': 2,
        'ዲሴም': 12, 'ዲሴምበር': 12, 'ጁላይ': 7, 'ጃንዩ': 1, 'ጃንዩወሪ': 1, 'ግንባ': 5, 'ግንባት': 5, 'ጠሐረ': 1, 'ጠቀመ': 10, 'ፌብሩ': 2,
        'ፌብሩወሪ': 2,
    },
    'gl': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dec': 12, 'decembro': 12, 'feb': 2, 'febreiro': 2, 'mai': 5,
        'maio': 5, 'mar': 3, 'marzo': 3, 'nov': 11, 'novembro': 11, 'outubro': 10, 'set': 9, 'setembro': 9, 'xan': 1,
        'xaneiro': 1, 'xul': 7, 'xullo': 7, 'xuñ': 6, 'xuño': 6,
    },
    'gu': {
        'એપ્રિલ': 4, 'ઑક્ટો': 10, 'ઑક્ટોબર': 10, 'ઑગસ્ટ': 8, 'જાન્યુ': 1, 'જાન્યુઆરી': 1, 'જુલાઈ': 7, 'ડિસેમ્બર': 12,
        'નવેમ્બર': 11, 'ફેબ્રુ': 2, 'ફેબ્રુઆરી': 2, 'માર્ચ': 3, 'સપ્ટે': 9, 'સપ્ટેમ્બર': 9,
    },
    'gv': {
        'averil': 4, 'avrril': 4, 'boaldyn': 5, 'luanistyn': 8, 'mayrnt': 3,
    },
    'ha': {
        'afi': 4, 'afirilu': 4, 'agu': 8, 'agusta': 8, 'dis': 12, 'disamba': 12, 'fab': 2, 'faburairu': 2, 'janairu': 1,
        'mar': 3, 'maris': 3, 'may': 5, 'mayu': 5, 'nuw': 11, 'nuwamba': 11, 'okt': 10, 'oktoba': 10, 'sat': 9,
        'satumba': 9, 'yul': 7, 'yuli': 7, 'yun': 6, 'yuni': 6,
    },
    'he': {
        'אוג': 8, 'אוגוסט': 8, 'אוק': 10, 'אוקטובר': 10, 'אפר': 4, 'אפריל': 4, 'דצמ': 12, 'דצמבר': 12, 'יול': 7,
        'יולי': 7, 'יונ': 6, 'יוני': 6, 'ינו': 1, 'ינואר': 1, 'מאי': 5, 'מרץ': 3, 'נוב': 11, 'נובמבר': 11, 'ספט': 9,
        'ספטמבר': 9, 'פבר': 2, 'פברואר': 2,
    },
    'hi': {
        'अक्तूबर': 10, 'अगस्त': 8, 'अप्रैल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसंबर': 12, 'नवंबर': 11, 'फ़रवरी': 2,
        'मार्च': 3, 'सितंबर': 9,
    },
    'hne': {
        'अकटू': 10, 'अकटूबर': 10, 'अगस्त': 8, 'अपरेल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसमबर': 12, 'नवमबर': 11, 'फरवरी': 2,
        'मार्च': 3, 'सितमबर': 9,
    },
    'hr': {
        'kol': 8, 'kolovoz': 8, 'kolovoza': 8, 'lipanj': 6, 'lipnja': 6, 'ožu': 3, 'ožujak': 3, 'ožujka': 3, 'pro': 12,
        'prosinac': 12, 'prosinca': 12, 'rujna': 9, 'sij': 1, 'siječanj': 1, 'siječnja': 1, 'srpanj': 7, 'srpnja': 7,
        'studeni': 11, 'studenoga': 11, 'svi': 5, 'svibanj': 5, 'svibnja': 5, 'tra': 4, 'travanj': 4, 'travnja': 4,
        'velj': 2, 'veljača': 2, 'veljače': 2,
    },
    'hsb': {
        'apr': 4, 'apryl': 4, 'apryla': 4, 'awg': 8, 'awgust': 8, 'awgusta': 8, 'dec': 12, 'december': 12,
        'decembra': 12, 'feb': 2, 'februar': 2, 'februara': 2, 'januar': 1, 'januara': 1, 'jul': 7, 'julij': 7,
        'julija': 7, 'jun': 6, 'junij': 6, 'junija': 6, 'mej': 5, 'meja': 5, 'meje': 5, 'měr': 3, 'měrc': 3, 'měrca': 3,
        'now': 11, 'nowember': 11, 'nowembra': 11, 'okt': 10, 'oktober': 10, 'oktobra': 10, 'sep': 9, 'september': 9,
        'septembra': 9,
    },
    'ht': {
        'avr': 4, 'avril': 4, 'des': 12, 'desanm': 12, 'fev': 2, 'fevriye': 2, 'janvye': 1, 'jiy': 7, 'jiyè': 7,
        'mas': 3, 'nov': 11, 'novanm': 11, 'okt': 10, 'oktòb': 10, 'sep': 9, 'septanm': 9,
    },
    'hu': {
        'aug': 8, 'augusztus': 8, 'dec': 12, 'december': 12, 'febr': 2, 'február': 2, 'január': 1, 'júl': 7,
        'július': 7, 'jún': 6, 'június': 6, 'május': 5, 'márc': 3, 'március': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'október': 10, 'szept': 9, 'szeptember': 9, 'ápr': 4, 'április': 4,
    },
    'hy': {
        'ապր': 4, 'ապրիլ': 4, 'ապրիլի': 4, 'դեկ': 12, 'դեկտեմբեր': 12, 'դեկտեմբերի': 12, 'հլս': 7, 'հնս': 6, 'հնվ': 1,
        'հոկ': 10, 'հոկտեմբեր': 10, 'հոկտեմբերի': 10, 'հուլիս': 7, 'հուլիսի': 7, 'հունիս': 6, 'հունիսի': 6,
        'հունվար': 1, 'հունվարի': 1, 'մայ': 5, 'մայիս': 5, 'մայիսի': 5, 'մար': 3, 'մարտ': 3, 'մարտի': 3, 'նմբ': 11,
        'նոյեմբեր': 11, 'նոյեմբերի': 11, 'սեպ': 9, 'սեպտեմբեր': 9, 'սեպտեմբերի': 9, 'փետրվար': 2, 'փետրվարի': 2,
        'փտր': 2, 'օգոստոս': 8, 'օգոստոսի': 8, 'օգս': 8,
    },
    'ia': {
        'apr': 4, 'april': 4, 'aug': 8, 'augusto': 8, 'dec': 12, 'decembre': 12, 'feb': 2, 'februario': 2,
        'januario': 1, 'jul': 7, 'julio': 7, 'jun': 6, 'junio': 6, 'mai': 5, 'maio': 5, 'mar': 3, 'martio': 3,
        'nov': 11, 'novembre': 11, 'oct': 10, 'octobre': 10, 'sep': 9, 'septembre': 9,
    },
    'id': {
        'agu': 8, 'agustus': 8, 'apr': 4, 'april': 4, 'des': 12, 'desember': 12, 'feb': 2, 'februari': 2, 'januari': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mar': 3, 'maret': 3, 'mei': 5, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'ig': {
        'dis': 12, 'disemba': 12, 'epr': 4, 'eprel': 4, 'feb': 2, 'febrụwarị': 2, 'jenụwarị': 1, 'jul': 7, 'julaị': 7,
        'juu': 6, 'juun': 6, 'maachị': 3, 'mee': 5, 'nov': 11, 'novemba': 11, 'sep': 9, 'septemba': 9, 'ọgọ': 8,
        'ọgọọst': 8, 'ọkt': 10, 'ọktoba': 10,
    },
    'ik': {
        'ami': 9, 'amiġaiqsivik': 9, 'itc': 7, 'itchavik': 7, 'iġñ': 6, 'iġñivik': 6, 'nippivik': 11, 'pan': 3,
        'paniqsiqsiivik': 3, 'qil': 4, 'sik': 10, 'sikkuvik': 10, 'siq': 12, 'siqiññaasrugruk': 2, 'siqiññaatchiaq': 1,
        'siqiñġiḷaq': 12, 'sup': 5, 'suppivik': 5, 'sñs': 2, 'sñt': 1, 'tiñ': 8, 'tiññivik': 8,
    },
    'is': {
        'apr': 4, 'apríl': 4, 'des': 12, 'desember': 12, 'feb': 2, 'febrúar': 2, 'janúar': 1, 'júl': 7, 'júlí': 7,
        'jún': 6, 'júní': 6, 'mar': 3, 'mars': 3, 'maí': 5, 'nóv': 11, 'nóvember': 11, 'okt': 10, 'október': 10,
        'sep': 9, 'september': 9, 'ágú': 8, 'ágúst': 8,
    },
    'it': {
        'ago': 8, 'agosto': 8, 'apr': 4, 'aprile': 4, 'dic': 12, 'dicembre': 12, 'feb': 2, 'febbraio': 2, 'gen': 1,
        'gennaio': 1, 'giu': 6, 'giugno': 6, 'lug': 7, 'luglio': 7, 'mag': 5, 'maggio': 5, 'mar': 3, 'marzo': 3,
        'nov': 11, 'novembre': 11, 'ott': 10, 'ottobre': 10, 'set': 9, 'settembre': 9,
    },
    'iu': {
        'ᐃᐳᓗ': 4, 'ᐊᑦᑐᕙ': 10, 'ᐊᒋᓯ': 8, 'ᑎᓯᕝᕙ': 12, 'ᒪᔅᓯ': 3, 'ᓄᕕᕙ': 11, 'ᓯᑎᕙ': 9, 'ᔪᓚᐃ': 7, 'ᔮᓄᐊᓕ': 1, 'ᕕᕗᐊᓕ': 2,
    },
    'ka': {
        'აგვ': 8, 'აგვისტო': 8, 'აპრ': 4, 'აპრილი': 4, 'დეკ': 12, 'დეკემბერი': 12, 'თებ': 2, 'თებერვალი': 2, 'იან': 1,
        'იანვარი': 1, 'ივლ': 7, 'ივლისი': 7, 'ივნ': 6, 'ივნისი': 6, 'მაი': 5, 'მაისი': 5, 'მარ': 3, 'მარტი': 3,
        'ნოე': 11, 'ნოემბერი': 11, 'ოქტ': 10, 'ოქტომბერი': 10, 'სექ': 9, 'სექტემბერი': 9,
    },
    'kab': {
        'ctembeṛ': 9, 'duj': 12, 'dujembeṛ': 12, 'fur': 2, 'fuṛar': 2, 'may': 5, 'mayyu': 5, 'meɣ': 3, 'meɣres': 3,
        'tub': 10, 'tubeṛ': 10, 'wam': 11, 'wambeṛ': 11, 'yeb': 4, 'yebrir': 4, 'yen': 1, 'yennayer': 1, 'yul': 7,
        'yulyu': 7, 'yun': 6, 'yunyu': 6, 'ɣuc': 8, 'ɣuct': 8,
    },
    'kk': {
        'ақп': 2, 'ақпан': 2, 'жел': 12, 'желтоқсан': 12, 'мам': 5, 'мамыр': 5, 'мау': 6, 'маусым': 6, 'нау': 3,
        'наурыз': 3, 'сәу': 4, 'сәуір': 4, 'там': 8, 'тамыз': 8, 'шіл': 7, 'шілде': 7, 'қаз': 10, 'қазан': 10,
        'қар': 11, 'қараша': 11, 'қаң': 1, 'қаңтар': 1, 'қыр': 9, 'қыркүйек': 9,
    },
    'kl': {
        'aggusti': 8, 'aggustip': 8, 'apr': 4, 'apriili': 4, 'apriilip': 4, 'aug': 8, 'dec': 12, 'decembari': 12,
        'decembarip': 12, 'feb': 2, 'februaari': 2, 'februaarip': 2, 'januaari': 1, 'januaarip': 1, 'jul': 7, 'jun': 6,
        'juuli': 7, 'juulip': 7, 'juuni': 6, 'juunip': 6, 'maaji': 5, 'maajip': 5, 'mar': 3, 'marsi': 3, 'marsip': 3,
        'nov': 11, 'novembari': 11, 'novembarip': 11, 'okt': 10, 'oktobari': 10, 'oktobarip': 10, 'sep': 9,
        'septembari': 9, 'septembarip': 9,
    },
    'km': {
        'កក្កដា': 7, 'កញ្ញា': 9, 'កុម្ភៈ': 2, 'មករា': 1, 'មិថុនា': 6, 'វិច្ឆិកា': 11, 'ឧសភា': 5,
    },
    'kn': {
        'ಅಕ್ಟೋ': 10, 'ಅಕ್ಟೋಬರ್': 10, 'ಆಗಸ್ಟ್': 8, 'ಏಪ್ರಿ': 4, 'ಏಪ್ರಿಲ್': 4, 'ಜನವರಿ': 1, 'ಡಿಸೆಂಬರ್': 12, 'ನವೆಂಬರ್': 11,
        'ಫೆಬ್ರ': 2, 'ಫೆಬ್ರವರಿ': 2, 'ಮಾರ್ಚ್': 3, 'ಸೆಪ್ಟೆಂ': 9, 'ಸೆಪ್ಟೆಂಬರ್': 9,
    },
    'kok': {
        'एप्रिल': 4, 'ओक्टोबर': 10, 'ओगस्ट': 8, 'जानेवारी': 1, 'डिसेंबर': 12, 'नोव्हेंबर': 11, 'फेब्रुवारी': 2,
        'मार्च': 3, 'सेप्टेंबर': 9,
    },
    'ks': {
        'اپریل': 4, 'اکتوٗبر': 10, 'اگست': 8, 'جنؤری': 1, 'جوٗلایی': 7, 'جوٗن': 6, 'دسمبر': 12, 'ستمبر': 9, 'فرؤری': 2,
        'مارٕچ': 3, 'نومبر': 11,
    },
    'ks@devanagari': {
        'अक्टूबर': 10, 'अगस्त': 8, 'अप्रेल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसम्बर': 12, 'नवम्बर': 11, 'फ़रवरी': 2,
        'मार्च': 3, 'सितम्बर': 9,
    },
    'ku': {
        'ada': 3, 'adar': 3, 'cot': 10, 'cotmeh': 10, 'gul': 5, 'gulan': 5, 'hez': 6, 'hezîran': 6, 'kanûn': 12,
        'mij': 11, 'mijdar': 11, 'nîs': 4, 'nîsan': 4, 'sib': 2, 'sibat': 2, 'teb': 8, 'tebax': 8, 'tîr': 7,
        'tîrmeh': 7, 'çil': 1, 'çile': 1, 'îlo': 9, 'îlon': 9,
    },
    'kw': {
        'ebr': 4, 'est': 8, 'gen': 1, 'gor': 7, 'gwn': 9, 'hed': 10, 'hwe': 2, 'kev': 12, 'met': 6, 'meu': 3,
    },
    'lb': {
        'abr': 4, 'abrëll': 4, 'aug': 8, 'august': 8, 'dez': 12, 'dezember': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mee': 5, 'mäerz': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'lg': {
        'agu': 8, 'agusito': 8, 'apu': 4, 'apuli': 4, 'des': 12, 'desemba': 12, 'feb': 2, 'febwaliyo': 2,
        'janwaliyo': 1, 'jul': 7, 'julaayi': 7, 'juu': 6, 'juuni': 6, 'maayi': 5, 'mar': 3, 'marisi': 3, 'nov': 11,
        'novemba': 11, 'oki': 10, 'okitobba': 10, 'seb': 9, 'sebuttemba': 9,
    },
    'li': {
        'aug': 8, 'augustus': 8, 'des': 12, 'desember': 12, 'epr': 4, 'eprèl': 4, 'fib': 2, 'fibberwarie': 2,
        'jannewarie': 1, 'jul': 7, 'julie': 7, 'jun': 6, 'junie': 6, 'mei': 5, 'meij': 5, 'mie': 3, 'miert': 3,
        'nov': 11, 'november': 11, 'okt': 10, 'oktober': 10, 'sep': 9, 'september': 9,
    },
    'lij': {
        'ago': 8, 'agosto': 8, 'arv': 4, 'avrî': 4, 'dix': 12, 'dixembre': 12, 'fev': 2, 'fevrâ': 2, 'lûg': 7,
        'lûggio': 7, 'mar': 3, 'marzo': 3, 'maz': 5, 'mazzo': 5, 'nov': 11, 'novembre': 11, 'ottobre': 10, 'set': 9,
        'settembre': 9, 'zen': 1, 'zenâ': 1, 'zûg': 6, 'zûgno': 6, 'ött': 10,
    },
    'ln': {
        'agt': 8, 'apl': 4, 'dsb': 12, 'fbl': 2, 'mai': 5, 'nvb': 11, 'stb': 9, 'yul': 7, 'yun': 6, 'ɔtb': 10,
    },
    'lo': {
        'ກັນຍາ': 9, 'ກຸມພາ': 2, 'ກໍລະກົດ': 7, 'ຕຸລາ': 10, 'ທັນວາ': 12, 'ພະຈິກ': 11, 'ພຶດສະພາ': 5, 'ມັງກອນ': 1,
        'ມິຖຸນາ': 6, 'ມີນາ': 3, 'ສິງຫາ': 8, 'ເມສາ': 4,
    },
    'lt': {
        'bal': 4, 'bal.': 4, 'balandis': 4, 'balandžio': 4, 'birž': 6, 'birž.': 6, 'birželio': 6, 'birželis': 6,
        'geg': 5, 'geg.': 5, 'gegužė': 5, 'gegužės': 5, 'gruod': 12, 'gruod.': 12, 'gruodis': 12, 'gruodžio': 12,
        'kov': 3, 'kov.': 3, 'kovas': 3, 'kovo': 3, 'lapkr': 11, 'lapkr.': 11, 'lapkritis': 11, 'lapkričio': 11,
        'liep': 7, 'liep.': 7, 'liepa': 7, 'liepos': 7, 'rugp': 8, 'rugp.': 8, 'rugpjūtis': 8, 'rugpjūčio': 8,
        'rugs': 9, 'rugs.': 9, 'rugsėjis': 9, 'rugsėjo': 9, 'saus': 1, 'saus.': 1, 'sausio': 1, 'sausis': 1, 'spal': 10,
        'spal.': 10, 'spalio': 10, 'spalis': 10, 'vas': 2, 'vas.': 2, 'vasario': 2, 'vasaris': 2,
    },
    'lv': {
        'apr': 4, 'aprīlis': 4, 'aug': 8, 'augusts': 8, 'dec': 12, 'decembris': 12, 'feb': 2, 'februāris': 2,
        'janvāris': 1, 'jūl': 7, 'jūlijs': 7, 'jūn': 6, 'jūnijs': 6, 'mai': 5, 'maijs': 5, 'mar': 3, 'marts': 3,
        'nov': 11, 'novembris': 11, 'okt': 10, 'oktobris': 10, 'sep': 9, 'septembris': 9,
    },
    'mai': {
        'अगहन': 8, 'अषाढ़': 3, 'आसिन': 6, 'कातिक': 7, 'फागुन': 11, 'बैसाख': 1, 'सावोन': 4,
    },
    'mfe': {
        'avr': 4, 'avril': 4, 'des': 12, 'desam': 12, 'fev': 2, 'fevriye': 2, 'mar': 3, 'mars': 3, 'nov': 11,
        'novam': 11, 'okt': 10, 'oktob': 10, 'sep': 9, 'septam': 9, 'zan': 1, 'zanvie': 1, 'zil': 7, 'zilye': 7,
        'zin': 6,
    },
    'mg': {
        'aog': 8, 'aogositra': 8, 'apr': 4, 'aprily': 4, 'des': 12, 'desambra': 12, 'feb': 2, 'febroary': 2,
        'janoary': 1, 'jolay': 7, 'jon': 6, 'jona': 6, 'mar': 3, 'martsa': 3, 'mey': 5, 'nov': 11, 'novambra': 11,
        'okt': 10, 'oktobra': 10, 'sep': 9, 'septambra': 9,
    },
    'mhr': {
        'ага': 5, 'вшр': 4, 'вӱдшор': 4, 'идм': 9, 'идым': 9, 'клм': 11, 'кылме': 11, 'пгж': 2, 'пдш': 6, 'пеледыш': 6,
        'пургыж': 2, 'сорла': 8, 'срл': 8, 'срм': 7, 'сӱрем': 7, 'тел': 12, 'теле': 12, 'шорыкйол': 1, 'шрк': 1,
        'шыж': 10, 'шыжа': 10, 'ӱрн': 3, 'ӱярня': 3,
    },
    'mi': {
        'haki': 12, 'hakihea': 12, 'hara': 5, 'haratua': 5, 'hui': 2, 'hōngoi': 7, 'hōngoingoi': 7, 'kohi': 1,
        'mahu': 9, 'mahuru': 9, 'pae': 4, 'pipi': 6, 'pipiri': 6, 'pou': 3,
    },
    'mjw': {
        'ark': 1, 'arkoi': 1, 'aru': 5, 'chiti': 9, 'jak': 7, 'jakhong': 7, 'jang': 4, 'jangmi': 4, 'matijong': 12,
        'pai': 8, 'paipai': 8, 'phai': 11, 'phaikuni': 11, 'phere': 10, 'thang': 2, 'thangthang': 2, 'the': 3,
        'there': 3, 'vos': 6, 'vosik': 6,
    },
    'mk': {
        'авг': 8, 'август': 8, 'апр': 4, 'април': 4, 'дек': 12, 'декември': 12, 'мар': 3, 'март': 3, 'мај': 5,
        'ное': 11, 'ноември': 11, 'окт': 10, 'октомври': 10, 'сеп': 9, 'септември': 9, 'фев': 2, 'февруари': 2,
        'јан': 1, 'јануари': 1, 'јул': 7, 'јули': 7, 'јун': 6, 'јуни': 6,
    },
    'ml': {
        'ഏപ്രി': 4, 'ഏപ്രിൽ': 4, 'ഒക്ടോ': 10, 'ഓഗസ്റ്റ്': 8, 'ജനുവരി': 1, 'ഡിസംബർ': 12, 'നവംബർ': 11, 'ഫെബ്രു': 2,
        'ഫെബ്രുവരി': 2, 'മാർച്ച്': 3, 'സെപ്റ്റം': 9, 'സെപ്റ്റംബർ': 9,
    },
    'mni': {
        'আগষ্ট': 8, 'এপ্রি': 4, 'এপ্রিল': 4, 'ওক্ত': 10, 'ওক্তোবর': 10, 'জানুৱারি': 1, 'জুলাই': 7, 'ডিসেম্বর': 12,
        'নবেম্বর': 11, 'ফেব্রুৱারি': 2, 'মার্চ': 3, 'সেপ্তেম্বর': 9,
    },
    'mnw': {
        'ဂျာန်နျူအာရဳ': 1, 'ဂျူလာၚ်': 7, 'ဒဳသီဗာ': 12, 'နဝ်ဝါမ်ဗာ': 11, 'မာတ်ချ်': 3, 'ဝှေဝ်ဗြူအာရဳ': 2, 'သိပ်တီဗာ': 9,
        'အဝ်ဂါတ်': 8, 'အေပြေယ်လ်': 4, 'အံက်တဝ်ဗာ': 10,
    },
    'mr': {
        'एप्रि': 4, 'एप्रिल': 4, 'ऑक्टो': 10, 'ऑक्टोबर': 10, 'ऑगस्ट': 8, 'जानेवारी': 1, 'डिसेंबर': 12, 'नोव्हें': 11,
        'नोव्हेंबर': 11, 'फेब्रु': 2, 'फेब्रुवारी': 2, 'मार्च': 3, 'सप्टें': 9, 'सप्टेंबर': 9,
    },
    'ms': {
        'apr': 4, 'april': 4, 'dis': 12, 'disember': 12, 'feb': 2, 'februari': 2, 'januari': 1, 'jul': 7, 'julai': 7,
        'jun': 6, 'mac': 3, 'mei': 5, 'nov': 11, 'november': 11, 'ogos': 8, 'okt': 10, 'oktober': 10, 'sep': 9,
        'september': 9,
    },
    'mt': {
        'apr': 4, 'april': 4, 'aww': 8, 'awwissu': 8, 'diċ': 12, 'diċembru': 12, 'fra': 2, 'frar': 2, 'jannar': 1,
        'lul': 7, 'lulju': 7, 'mar': 3, 'marzu': 3, 'mej': 5, 'mejju': 5, 'nov': 11, 'novembru': 11, 'ott': 10,
        'ottubru': 10, 'set': 9, 'settembru': 9, 'ġun': 6, 'ġunju': 6,
    },
    'my': {
        'စက်တင်ဘာ': 9, 'ဇန်နဝါရီ': 1, 'ဇူလိုင်': 7, 'ဒီဇင်ဘာ': 12, 'နိုဝင်ဘာ': 11, 'ဖေဖော်ဝါရီ': 2, 'အောက်တိုဘာ': 10,
        'ဩဂုတ်': 8,
    },
    'nb': {
        'april': 4, 'aug': 8, 'aug.': 8, 'august': 8, 'des': 12, 'des.': 12, 'desember': 12, 'feb': 2, 'feb.': 2,
        'februar': 2, 'januar': 1, 'juli': 7, 'juni': 6, 'mai': 5, 'mars': 3, 'nov': 11, 'nov.': 11, 'november': 11,
        'okt': 10, 'okt.': 10, 'oktober': 10, 'sep': 9, 'sep.': 9, 'september': 9,
    },
    'nds': {
        'apr': 4, 'aprell': 4, 'april': 4, 'aug': 8, 'august': 8, 'dez': 12, 'dezamba': 12, 'dezember': 12, 'feb': 2,
        'feberwaar': 2, 'februwoa': 2, 'jannuaar': 1, 'jaunuwoa': 1, 'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mai': 5,
        'moaz': 3, 'moz': 3, 'mär': 3, 'märz': 3, 'nov': 11, 'november': 11, 'now': 11, 'nowamba': 11, 'okt': 10,
        'oktoba': 10, 'oktober': 10, 'sep': 9, 'septamba': 9, 'september': 9,
    },
    'ne': {
        'अक्टोबर': 10, 'अगस्ट': 8, 'अप्रिल': 4, 'जनवरी': 1, 'जुलाई': 7, 'डिसेम्बर': 12, 'नोभेम्बर': 11, 'फेब्रुअरी': 2,
        'मार्च': 3, 'सेप्टेम्बर': 9,
    },
    'niu': {
        'aok': 8, 'aokuso': 8, 'ape': 4, 'apelila': 4, 'fep': 2, 'fepuali': 2, 'ian': 1, 'ianuali': 1, 'iul': 7,
        'iulai': 7, 'iun': 6, 'iuni': 6, 'mas': 3, 'masi': 3, 'nov': 11, 'novema': 11, 'oke': 10, 'oketopa': 10,
        'sep': 9, 'sepetema': 9, 'tes': 12, 'tesemo': 12,
    },
    'nl': {
        'apr': 4, 'april': 4, 'aug': 8, 'augustus': 8, 'dec': 12, 'december': 12, 'feb': 2, 'februari': 2, 'januari': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'maart': 3, 'mei': 5, 'mrt': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'nr': {
        'apr': 4, 'arh': 8, 'arhostosi': 8, 'dis': 12, 'disemba': 12, 'feb': 2, 'janabari': 1, 'jul': 7, 'julayi': 7,
        'jun': 6, 'juni': 6, 'mey': 5, 'meyi': 5, 'okt': 10, 'oktoba': 10, 'sep': 9, 'septemba': 9, 'ufeberbari': 2,
        'umatjhi': 3, 'usi': 11, 'usinyikhaba': 11,
    },
    'nso': {
        'ago': 8, 'agostose': 8, 'apr': 4, 'aprele': 4, 'dis': 12, 'disemere': 12, 'feb': 2, 'febereware': 2,
        'janaware': 1, 'jul': 7, 'julae': 7, 'jun': 6, 'june': 6, 'matšhe': 3, 'mei': 5, 'nof': 11, 'nofemere': 11,
        'okt': 10, 'oktobere': 10, 'set': 9, 'setemere': 9,
    },
    'oc': {
        'abr': 4, 'abr.': 4, 'abril': 4, 'ago': 8, 'ago.': 8, 'agost': 8, 'dec': 12, 'dec.': 12, 'decembre': 12,
        'febr': 2, 'febr.': 2, 'febrièr': 2, 'gen': 1, 'gen.': 1, 'genièr': 1, 'jul': 7, 'jul.': 7, 'julhet': 7,
        'junh': 6, 'mai': 5, 'març': 3, 'nov': 11, 'nov.': 11, 'novembre': 11, 'oct': 10, 'oct.': 10, 'octòbre': 10,
        'set': 9, 'set.': 9, 'setembre': 9,
    },
    'om': {
        'ado': 7, 'adooleessa': 7, 'ama': 1, 'amajjii': 1, 'bit': 3, 'bitooteessa': 3, 'caamsa': 5, 'cam': 5, 'elb': 4,
        'elba': 4, 'ful': 9, 'fuulbana': 9, 'gur': 2, 'guraandhala': 2, 'hag': 8, 'hagayya': 8, 'muddee': 12, 'onk': 10,
        'onkololeessa': 10, 'sadaasa': 11, 'wax': 6, 'waxabajjii': 6,
    },
    'or': {
        'ଅକ୍ଟୋବର': 10, 'ଅଗଷ୍ଟ': 8, 'ଅପ୍ରେଲ': 4, 'ଜାନୁଆରୀ': 1, 'ଜୁଲାଇ': 7, 'ଡିସେମ୍ବର': 12, 'ନଭେମ୍ବର': 11, 'ଫେବୃଆରୀ': 2,
        'ମାର୍ଚ୍ଚ': 3, 'ସେପ୍ଟେମ୍ବର': 9,
    },
    'os': {
        'авг': 8, 'август': 8, 'августы': 8, 'апр': 4, 'апрелы': 4, 'апрель': 4, 'дек': 12, 'декабры': 12,
        'декабрь': 12, 'июл': 7, 'июлы': 7, 'июль': 7, 'июн': 6, 'июны': 6, 'июнь': 6, 'май': 5, 'майы': 5, 'мар': 3,
        'мартъи': 3, 'мартъийы': 3, 'ноя': 11, 'ноябры': 11, 'ноябрь': 11, 'окт': 10, 'октябры': 10, 'октябрь': 10,
        'сен': 9, 'сентябры': 9, 'сентябрь': 9, 'фев': 2, 'февралы': 2, 'февраль': 2, 'янв': 1, 'январы': 1,
        'январь': 1,
    },
    'pa': {
        'اكتوبر': 10, 'اپريل': 4, 'اگست': 8, 'جنوري': 1, 'جولاي': 7, 'جون': 6, 'دسمبر': 12, 'ستمبر': 9, 'فروري': 2,
        'مارچ': 3, 'نومبر': 11, 'ਅਕਤੂ': 10, 'ਅਕਤੂਬਰ': 10, 'ਅਗਸਤ': 8, 'ਅਪ੍ਰੈ': 4, 'ਅਪ੍ਰੈਲ': 4, 'ਜਨਵਰੀ': 1, 'ਜੁਲਾਈ': 7,
        'ਦਸੰਬਰ': 12, 'ਨਵੰਬਰ': 11, 'ਫ਼ਰਵਰੀ': 2, 'ਮਾਰਚ': 3, 'ਸਤੰਬਰ': 9,
    },
    'pap': {
        'apr': 4, 'aprel': 4, 'des': 12, 'desèmber': 12, 'feb': 2, 'febrüari': 2, 'mar': 3, 'mart': 3, 'mei': 5,
        'nov': 11, 'novèmber': 11, 'okt': 10, 'oktober': 10, 'oug': 8, 'ougùstùs': 8, 'sèp': 9, 'sèptèmber': 9,
        'yanüari': 1, 'yül': 7, 'yüli': 7, 'yün': 6, 'yüni': 6,
    },
    'pl': {
        'cze': 6, 'czerwca': 6, 'czerwiec': 6, 'gru': 12, 'grudnia': 12, 'grudzień': 12, 'kwiecień': 4, 'kwietnia': 4,
        'lipca': 7, 'lipiec': 7, 'lut': 2, 'lutego': 2, 'luty': 2, 'maja': 5, 'mar': 3, 'marca': 3, 'marzec': 3,
        'paź': 10, 'październik': 10, 'października': 10, 'sierpień': 8, 'sierpnia': 8, 'sty': 1, 'styczeń': 1,
        'stycznia': 1, 'wrz': 9, 'wrzesień': 9, 'września': 9,
    },
    'ps': {
        'اپریل': 4, 'اکتوبر': 10, 'اګست': 8, 'جنوري': 1, 'جولای': 7, 'جون': 6, 'دسمبر': 12, 'سپتمبر': 9, 'فبروري': 2,
        'مارچ': 3, 'نومبر': 11,
    },
    'pt': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dez': 12, 'dezembro': 12, 'fev': 2, 'fevereiro': 2, 'janeiro': 1,
        'jul': 7, 'julho': 7, 'jun': 6, 'junho': 6, 'mai': 5, 'maio': 5, 'mar': 3, 'março': 3, 'nov': 11,
        'novembro': 11, 'outubro': 10, 'set': 9, 'setembro': 9,
    },
    'quz': {
        'agu': 8, 'agustu': 8, 'awr': 4, 'awril': 4, 'hul': 7, 'huliyu': 7, 'hun': 6, 'huniyu': 6, 'ini': 1, 'iniru': 1,
        'mar': 3, 'marsu': 3, 'may': 5, 'mayu': 5, 'nuw': 11, 'nuwiyimri': 11, 'phi': 2, 'phiwriru': 2, 'sip': 9,
        'siptiyimri': 9, 'tis': 12, 'tisiyimri': 12, 'ukt': 10, 'uktuwri': 10,
    },
    'raj': {
        'अक्टू': 10, 'अक्टूबर': 10, 'अगस्त': 8, 'अप्रै': 4, 'अप्रैल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसंबर': 12,
        'नवंबर': 11, 'फरवरी': 2, 'मार्च': 3, 'सितंबर': 9,
    },
    'rif': {
        'cut': 9, 'cutenber': 9, 'duj': 12, 'dujember': 12, 'feb': 2, 'febrayer': 2, 'kṭu': 10, 'kṭuber': 10, 'mar': 3,
        'mares': 3, 'may': 5, 'mayyu': 5, 'nuv': 11, 'nuvember': 11, 'yeb': 4, 'yebril': 4, 'yen': 1, 'yennayer': 1,
        'yul': 7, 'yulyuz': 7, 'yun': 6, 'yunyu': 6, 'ɣuc': 8, 'ɣuct': 8,
    },
    'ro': {
        'apr': 4, 'aprilie': 4, 'aug': 8, 'august': 8, 'dec': 12, 'decembrie': 12, 'feb': 2, 'februarie': 2, 'ian': 1,
        'ianuarie': 1, 'iul': 7, 'iulie': 7, 'iun': 6, 'iunie': 6, 'mai': 5, 'mar': 3, 'martie': 3, 'noiembrie': 11,
        'nov': 11, 'oct': 10, 'octombrie': 10, 'sep': 9, 'septembrie': 9,
    },
    'ru': {
        'авг': 8, 'август': 8, 'августа': 8, 'апр': 4, 'апрель': 4, 'апреля': 4, 'дек': 12, 'декабрь': 12,
        'декабря': 12, 'июл': 7, 'июль': 7, 'июля': 7, 'июн': 6, 'июнь': 6, 'июня': 6, 'май': 5, 'мар': 3, 'март': 3,
        'марта': 3, 'мая': 5, 'ноя': 11, 'ноябрь': 11, 'ноября': 11, 'окт': 10, 'октябрь': 10, 'октября': 10, 'сен': 9,
        'сентябрь': 9, 'сентября': 9, 'фев': 2, 'февраль': 2, 'февраля': 2, 'янв': 1, 'январь': 1, 'января': 1,
    },
    'rw': {
        'gas': 2, 'gashyantare': 2, 'gic': 5, 'gicuransi': 5, 'kam': 6, 'kamena': 6, 'kanama': 8, 'mata': 4, 'mut': 1,
        'mutarama': 1, 'nya': 7, 'nyakanga': 7, 'nze': 9, 'nzeli': 9, 'ugu': 11, 'ugushyingo': 11, 'uku': 12,
        'ukuboza': 12, 'ukw': 10, 'ukwakira': 10, 'wer': 3, 'werurwe': 3,
    },
    'sah': {
        'алт': 10, 'алтынньы': 10, 'атыр': 8, 'ахс': 12, 'ахсынньы': 12, 'бал': 9, 'бэс': 6, 'кул': 3, 'муус': 4,
        'олун': 2, 'олунньу': 2, 'сэт': 11, 'сэтинньи': 11, 'тохс': 1, 'тохсунньу': 1, 'ыам': 5,
    },
    'sat': {
        'अखथबर': 10, 'अगस्त': 8, 'अप्रेल': 4, 'जनवरी': 1, 'जुलाई': 7, 'दिसम्बर': 12, 'नवम्बर': 11, 'फरवरी': 2,
        'मार्च': 3, 'सितम्बर': 9,
    },
    'sc': {
        'abr': 4, 'abrile': 4, 'arg': 7, 'aus': 8, 'austu': 8, 'cab': 9, 'cabudanni': 9, 'fre': 2, 'freàrgiu': 2,
        'ghe': 1, 'ghennàrgiu': 1, 'lad': 10, 'làmpadas': 6, 'maju': 5, 'mar': 3, 'martzu': 3, 'nad': 12, 'onn': 11,
    },
    'sd': {
        'آڪٽوبر': 10, 'آگسٽ': 8, 'اپريل': 4, 'جنوري': 1, 'جولاءِ': 7, 'جون': 6, 'سيپٽيمبر': 9, 'فبروري': 2, 'مارچ': 3,
        'نومبر': 11, 'ڊسمبر': 12,
    },
    'sd@devanagari': {
        'अप्रेल': 4, 'आक्टूबरू': 10, 'आगस्टु': 8, 'जनवरी': 1, 'जूलाइ': 7, 'नवंबरू': 11, 'फबरवरी': 2, 'मार्चि': 3,
        'सेप्टेंबरू': 9, 'ॾिसंबरू': 12,
    },
    'se': {
        'borg': 8, 'borgemánnu': 8, 'cuoŋ': 4, 'cuoŋománnu': 4, 'geas': 6, 'geassemánnu': 6, 'golg': 10,
        'golggotmánnu': 10, 'guov': 2, 'guovvamánnu': 2, 'juov': 12, 'juovlamánnu': 12, 'mies': 5, 'miessemánnu': 5,
        'njuk': 3, 'njukčamánnu': 3, 'ođđajagemánnu': 1, 'ođđj': 1, 'skáb': 11, 'skábmamánnu': 11, 'suoi': 7,
        'suoidnemánnu': 7, 'čakč': 9, 'čakčamánnu': 9,
    },
    'sgs': {
        'bal': 4, 'balondė': 4, 'bėr': 6, 'bėrželė': 6, 'geg': 5, 'gegožės': 5, 'grd': 12, 'grůdė': 12, 'kuo': 3,
        'kuova': 3, 'lap': 11, 'lapkrėstė': 11, 'lëp': 7, 'lëpas': 7, 'rgp': 8, 'rogpjūtė': 8, 'sau': 1, 'sausė': 1,
        'siejės': 9, 'spa': 10, 'spalė': 10, 'vas': 2, 'vasarė': 2,
    },
    'shn': {
        'လိူၼ်ပႅတ်ႇ': 7, 'လိူၼ်သိပ်း': 9, 'လိူၼ်သိပ်းသွင်': 11, 'လိူၼ်သိပ်းဢဵတ်း': 10, 'လိူၼ်သီႇ': 3, 'လိူၼ်သၢမ်': 2,
        'လိူၼ်ၵမ်': 1, 'လိူၼ်ၵဝ်ႈ': 8, 'လိူၼ်ၸဵင်': 12, 'လိူၼ်ၸဵတ်း': 6, 'လိူၼ်ႁူၵ်း': 5, 'လိူၼ်ႁႃႈ': 4,
    },
    'shs': {
        'ell': 5, 'pelctsipwen̓ten': 2, 'pellct̓éxel̓cten': 8, 'pellkwet̓min': 1, 'pellsqépts': 3, 'pelltetétq̓em': 12,
        'pelltqwelq̓wél̓t': 7, 'pelltspéntsk': 6, 'pesllwélsten': 10, 'peslléwten': 4, 'pesqelqlélten': 9, 'qel': 9,
        'sqe': 3, 'tqw': 7, 'tsi': 2, 'tsp': 6, 'wél': 10, 'éwt': 4,
    },
    'si': {
        'අගෝස්තු': 8, 'ඔක්තෝබර්': 10, 'ජනවාරි': 1, 'දෙසැම්බර්': 12, 'නොවැම්බර්': 11, 'පෙබරවාරි': 2, 'මාර්තු': 3,
        'සැප්තැම්බර්': 9,
    },
    'sk': {
        'apr': 4, 'apríl': 4, 'aug': 8, 'august': 8, 'dec': 12, 'december': 12, 'feb': 2, 'február': 2, 'január': 1,
        'júl': 7, 'jún': 6, 'mar': 3, 'marec': 3, 'nov': 11, 'november': 11, 'okt': 10, 'október': 10, 'sep': 9,
        'september': 9,
    },
    'sl': {
        'apr': 4, 'april': 4, 'avg': 8, 'avgust': 8, 'dec': 12, 'december': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'julij': 7, 'jun': 6, 'junij': 6, 'mar': 3, 'marec': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'sm': {
        'ape': 4, 'aperila': 4, 'aug': 8, 'auguso': 8, 'fep': 2, 'fepuari': 2, 'ian': 1, 'ianuari': 1, 'iul': 7,
        'iulai': 7, 'iun': 6, 'iuni': 6, 'nov': 11, 'novema': 11, 'oke': 10, 'oketopa': 10, 'set': 9, 'setema': 9,
        'tes': 12, 'tesema': 12,
    },
    'so': {
        'afr': 4, 'kit': 11, 'kob': 1, 'lab': 2, 'lit': 12, 'lix': 6, 'sag': 9, 'sha': 5, 'sid': 8, 'tob': 10, 'tod': 7,
    },
    'sq': {
        'dhj': 12, 'dhjetor': 12, 'gsh': 8, 'gusht': 8, 'janar': 1, 'korrik': 7, 'mar': 3, 'mars': 3, 'nën': 11,
        'nëntor': 11, 'pri': 4, 'prill': 4, 'qer': 6, 'qershor': 6, 'shk': 2, 'shkurt': 2, 'sht': 9, 'shtator': 9,
        'tetor': 10,
    },
    'sr': {
        'авг': 8, 'август': 8, 'апр': 4, 'април': 4, 'дец': 12, 'децембар': 12, 'мар': 3, 'март': 3, 'мај': 5,
        'нов': 11, 'новембар': 11, 'окт': 10, 'октобар': 10, 'сеп': 9, 'септембар': 9, 'феб': 2, 'фебруар': 2, 'јан': 1,
        'јануар': 1, 'јул': 7, 'јун': 6,
    },
    'sr@latin': {
        'apr': 4, 'april': 4, 'avg': 8, 'avgust': 8, 'dec': 12, 'decembar': 12, 'feb': 2, 'februar': 2, 'januar': 1,
        'jul': 7, 'jun': 6, 'mar': 3, 'mart': 3, 'nov': 11, 'novembar': 11, 'okt': 10, 'oktobar': 10, 'sep': 9,
        'septembar': 9,
    },
    'ss': {
        'bhi': 1, 'bhimbidvwane': 1, 'imp': 10, 'impala': 10, 'indlovane': 2, 'indlovulenkhulu': 3, 'ingci': 8,
        'ingongoni': 12, 'inhlaba': 6, 'inkhwenkhweti': 5, 'inyoni': 9, 'khk': 5, 'kholwane': 7, 'lweti': 11, 'mab': 4,
        'mabasa': 4, 'ngc': 8, 'ngo': 12, 'nyo': 9, 'van': 2, 'vul': 3,
    },
    'st': {
        'hla': 2, 'hlakola': 2, 'leo': 9, 'leotse': 9, 'mme': 4, 'mmese': 4, 'mot': 5, 'motsheanong': 5, 'mph': 10,
        'mphalane': 10, 'phato': 8, 'pherekgong': 1, 'phupjane': 6, 'phupu': 7, 'pud': 11, 'pudungwana': 11,
        'tlhakubele': 3, 'tshitwe': 12, 'upu': 7,
    },
    'sv': {
        'apr': 4, 'april': 4, 'aug': 8, 'augusti': 8, 'dec': 12, 'december': 12, 'feb': 2, 'februari': 2, 'januari': 1,
        'jul': 7, 'juli': 7, 'jun': 6, 'juni': 6, 'mar': 3, 'mars': 3, 'nov': 11, 'november': 11, 'okt': 10,
        'oktober': 10, 'sep': 9, 'september': 9,
    },
    'sw': {
        'ago': 8, 'agosti': 8, 'apr': 4, 'aprili': 4, 'des': 12, 'desemba': 12, 'feb': 2, 'februari': 2, 'januari': 1,
        'jul': 7, 'julai': 7, 'jun': 6, 'juni': 6, 'mac': 3, 'machi': 3, 'mei': 5, 'nov': 11, 'novemba': 11, 'okt': 10,
        'oktoba': 10, 'sep': 9, 'septemba': 9,
    },
    'szl': {
        'czy': 6, 'czyrwca': 6, 'czyrwiec': 6, 'gru': 12, 'grudnia': 12, 'grudziyń': 12, 'kwieciyń': 4, 'kwietnia': 4,
        'lipca': 7, 'lipiec': 7, 'lut': 2, 'lutego': 2, 'luty': 2, 'mar': 3, 'marca': 3, 'marzec': 3, 'moj': 5,
        'moja': 5, 'paź': 10, 'październik': 10, 'października': 10, 'sierpiyń': 8, 'sierpnia': 8, 'sty': 1,
        'stycznia': 1, 'styczyń': 1, 'wrz': 9, 'wrzesiyń': 9, 'września': 9,
    },
    'ta': {
        'அக்டோபர்': 10, 'ஆகஸ்ட்': 8, 'ஏப்ரல்': 4, 'செப்டம்பர்': 9, 'ஜனவரி': 1, 'டிசம்பர்': 12, 'நவம்பர்': 11,
        'பிப்ரவரி': 2, 'மார்ச்': 3,
    },
    'tcy': {
        'ಅಕ್ಟೋಬರ್': 10, 'ಆಗಸ್ಟ್': 8, 'ಜನವರಿ': 1, 'ಡಿಸೆಂಬರ್': 12, 'ನವೆಂಬರ್': 11, 'ಫೆಬ್ರುವರಿ': 2, 'ಮಾರ್ಚ್': 3,
    },
    'te': {
        'అక్టో': 10, 'అక్టోబర్': 10, 'ఆగస్టు': 8, 'ఏప్రి': 4, 'ఏప్రిల్': 4, 'జనవరి': 1, 'డిసెంబర్': 12, 'నవంబర్': 11,
        'ఫిబ్ర': 2, 'ఫిబ్రవరి': 2, 'మార్చి': 3, 'సెప్టెం': 9, 'సెప్టెంబర్': 9,
    },
    'tg': {
        'авг': 8, 'августа': 8, 'апр': 4, 'апреля': 4, 'дек': 12, 'декабря': 12, 'июл': 7, 'июля': 7, 'июн': 6,
        'июня': 6, 'май': 5, 'мар': 3, 'марта': 3, 'мая': 5, 'ноя': 11, 'ноября': 11, 'окт': 10, 'октября': 10,
        'сен': 9, 'сентября': 9, 'фев': 2, 'февраля': 2, 'янв': 1, 'января': 1,
    },
    'th': {
        'กรกฎาคม': 7, 'กันยายน': 9, 'กุมภาพันธ์': 2, 'ตุลาคม': 10, 'ธันวาคม': 12, 'พฤศจิกายน': 11, 'พฤษภาคม': 5,
        'มกราคม': 1, 'มิถุนายน': 6, 'มีนาคม': 3, 'สิงหาคม': 8, 'เมษายน': 4,
    },
    'ti': {
        'ለካቲ': 2, 'ለካቲት': 2, 'ሓምለ': 7, 'ሕዳር': 11, 'መስከ': 9, 'መስከረም': 9, 'መጋቢ': 3, 'መጋቢት': 3, 'ሚያዝ': 4, 'ሚያዝያ': 4,
        'ማርች': 3, 'ሴፕቴ': 9, 'ሴፕቴምበር': 9, 'ታሕሳ': 12, 'ታሕሳስ': 12, 'ነሓሰ': 8, 'ኖቬም': 11, 'ኖቬምበር': 11, 'ኤፕረ': 4, 'ኤፕረል': 4,
        'ኦክተ': 10, 'ኦክተውበር': 10, 'ኦገስ': 8, 'ኦገስት': 8, 'ዲሴም': 12, 'ዲሴምበር': 12, 'ጁላይ': 7, 'ጃንዩ': 1, 'ጃንዩወሪ': 1, 'ግንቦ': 5,
        'ግንቦት': 5, 'ጥቅም': 10, 'ጥቅምቲ': 10, 'ፌብሩ': 2, 'ፌብሩወሪ': 2,
    },
    'tig': {
        'ለካቲ': 2, 'ለካቲት': 2, 'ሓምለ': 7, 'ሕዳር': 11, 'መስከ': 9, 'መስከረም': 9, 'መጋቢ': 3, 'መጋቢት': 3, 'ሚያዝ': 4, 'ሚያዝያ': 4,
        'ታሕሳ': 12, 'ታሕሳስ': 12, 'ነሓሰ': 8, 'ግንቦ': 5, 'ግንቦት': 5, 'ጥቅም': 10, 'ጥቅምቲ': 10,
    },
    'tk': {
        'apr': 4, 'aprel': 4, 'awg': 8, 'awgust': 8, 'dek': 12, 'dekabr': 12, 'few': 2, 'fewral': 2, 'iýl': 7, 'iýn': 6,
        'iýul': 7, 'iýun': 6, 'mar': 3, 'mart': 3, 'maý': 5, 'noý': 11, 'noýabr': 11, 'okt': 10, 'oktýabr': 10,
        'sen': 9, 'sentýabr': 9, 'ýanwar': 1,
    },
    'tl': {
        'abr': 4, 'abril': 4, 'ago': 8, 'agosto': 8, 'dis': 12, 'disyembre': 12, 'ene': 1, 'enero': 1, 'hul': 7,
        'hulyo': 7, 'hun': 6, 'hunyo': 6, 'mar': 3, 'marso': 3, 'may': 5, 'mayo': 5, 'nob': 11, 'nobiyembre': 11,
        'okt': 10, 'oktubre': 10, 'peb': 2, 'pebrero': 2, 'sep': 9, 'septiyembre': 9,
    },
    'tn': {
        'dip': 10, 'diphalane': 10, 'fer': 1, 'ferikgong': 1, 'lwetse': 9, 'mop': 3, 'mopitlwe': 3, 'moranang': 4,
        'mot': 5, 'motsheganong': 5, 'ngw': 11, 'ngwanatsele': 11, 'phatwe': 8, 'phu': 7, 'phukwi': 7, 'sed': 12,
        'sedimonthole': 12, 'seetebosigo': 6, 'tlhakole': 2,
    },
    'to': {
        'fēp': 2, 'fēpueli': 2, 'maʻa': 3, 'maʻasi': 3, 'nōv': 11, 'nōvema': 11, 'sep': 9, 'sepitema': 9, 'siu': 7,
        'siulai': 7, 'sune': 6, 'sān': 1, 'sānuali': 1, 'tīs': 12, 'tīsema': 12, 'ʻaok': 8, 'ʻaokosi': 8, 'ʻepe': 4,
        'ʻepeleli': 4, 'ʻoka': 10, 'ʻokatopa': 10,
    },
    'tpi': {
        'des': 12, 'desemba': 12, 'epr': 4, 'epril': 4, 'feb': 2, 'februeri': 2, 'janueri': 1, 'jul': 7, 'julai': 7,
        'jun': 6, 'mas': 3, 'nov': 11, 'novemba': 11, 'oga': 8, 'ogas': 8, 'okt': 10, 'oktoba': 10, 'sep': 9,
        'septemba': 9,
    },
    'tr': {
        'ara': 12, 'aralık': 12, 'ağu': 8, 'ağustos': 8, 'eki': 10, 'ekim': 10, 'eyl': 9, 'eylül': 9, 'haz': 6,
        'haziran': 6, 'kasım': 11, 'mar': 3, 'mart': 3, 'may': 5, 'mayıs': 5, 'nis': 4, 'nisan': 4, 'oca': 1, 'ocak': 1,
        'tem': 7, 'temmuz': 7, 'şub': 2, 'şubat': 2,
    },
    'ts': {
        'dzi': 4, 'dzivamisoko': 4, 'huk': 11, 'hukuri': 11, 'khotavuxika': 6, 'kul': 3, 'mawuwani': 7, 'mha': 8,
        'mhawuri': 8, 'mudyaxihi': 5, 'ndz': 9, 'ndzhati': 9, 'nhlangula': 10, 'nyenyankulu': 3, 'nyenyenyani': 2,
        'sunguti': 1,
    },
    'tt': {
        'авг': 8, 'август': 8, 'апр': 4, 'апрель': 4, 'гыйн': 1, 'гыйнвар': 1, 'дек': 12, 'декабрь': 12, 'июль': 7,
        'июнь': 6, 'май': 5, 'мар': 3, 'март': 3, 'нояб': 11, 'ноябрь': 11, 'окт': 10, 'октябрь': 10, 'сент': 9,
        'сентябрь': 9, 'фев': 2, 'февраль': 2,
    },
    'tt@iqtelif': {
        'apr': 4, 'april': 4, 'awg': 8, 'awgust': 8, 'dik': 12, 'dikebír': 12, 'fiw': 2, 'mar': 3, 'mart': 3, 'may': 5,
        'noy': 11, 'noyebír': 11, 'sin': 9, 'sintebír': 9, 'yül': 7, 'yün': 6, 'ükt': 10, 'üktebír': 10, 'ğın': 1,
        'ğınwar': 1,
    },
    'ug': {
        'ئاپرېل': 4, 'ئاۋغۇست': 8, 'ئىيۇل': 7, 'ئىيۇن': 6, 'ئۆكتەبىر': 10, 'دېكابىر': 12, 'سېنتەبىر': 9, 'فېۋرال': 2,
        'مارت': 3, 'ماي': 5, 'نويابىر': 11, 'يانۋار': 1,
    },
    'uk': {
        'бер': 3, 'березень': 3, 'березня': 3, 'вер': 9, 'вересень': 9, 'вересня': 9, 'гру': 12, 'грудень': 12,
        'грудня': 12, 'жов': 10, 'жовтень': 10, 'жовтня': 10, 'кві': 4, 'квітень': 4, 'квітня': 4, 'лип': 7,
        'липень': 7, 'липня': 7, 'лис': 11, 'листопад': 11, 'листопада': 11, 'лют': 2, 'лютий': 2, 'лютого': 2,
        'сер': 8, 'серпень': 8, 'серпня': 8, 'січ': 1, 'січень': 1, 'січня': 1, 'тра': 5, 'травень': 5, 'травня': 5,
        'чер': 6, 'червень': 6, 'червня': 6,
    },
    'unm': {
        'chk': 2, 'chkwali': 2, 'eni': 1, 'enikwsi': 1, 'kichinipen': 6, 'kichitahkok': 9, 'kwetayoxe': 4, 'lai': 7,
        'lainipen': 7, 'mux': 12, 'muxkotae': 12, 'puk': 10, 'puksit': 10, 'tah': 9, 'tai': 5, 'tainipen': 5,
        'winaminke': 8, 'wini': 11, 'xam': 3, 'xamokhwite': 3,
    },
    'ur': {
        'اپریل': 4, 'اکتوبر': 10, 'اگست': 8, 'جنوری': 1, 'جولائی': 7, 'جون': 6, 'دسمبر': 12, 'ستمبر': 9, 'فروری': 2,
        'مئی': 5, 'مارچ': 3, 'نومبر': 11,
    },
    'uz': {
        'apr': 4, 'aprel': 4, 'avg': 8, 'avgust': 8, 'dek': 12, 'dekabr': 12, 'fev': 2, 'fevral': 2, 'iyl': 7, 'iyn': 6,
        'iyul': 7, 'iyun': 6, 'mar': 3, 'mart': 3, 'may': 5, 'noy': 11, 'noyabr': 11, 'okt': 10, 'oktabr': 10, 'sen': 9,
        'sentabr': 9, 'yanvar': 1,
    },
    'uz@cyrillic': {
        'авг': 8, 'август': 8, 'апр': 4, 'апрел': 4, 'дек': 12, 'декабр': 12, 'июл': 7, 'июн': 6, 'май': 5, 'мар': 3,
        'март': 3, 'ноя': 11, 'ноябр': 11, 'окт': 10, 'октябр': 10, 'сен': 9, 'сентябр': 9, 'фев': 2, 'феврал': 2,
        'янв': 1, 'январ': 1,
    },
    've': {
        'fam': 3, 'fulwana': 7, 'fulwi': 6, 'khu': 9, 'khubvumedzi': 9, 'lambamai': 4, 'luh': 2, 'luhuhi': 2, 'lwa': 7,
        'lwi': 6, 'ngu': 8, 'nye': 12, 'nyendavhusiku': 12, 'phando': 1, 'shu': 5, 'shundunthule': 5, 'tshimedzi': 10,
        'ḽar': 11, 'ḽara': 11, 'ṱhafamuhwe': 3, 'ṱhangule': 8,
    },
    'wa': {
        'avr': 4, 'avri': 4, 'awo': 8, 'awousse': 8, 'dec': 12, 'decimbe': 12, 'dja': 1, 'djanvî': 1, 'djl': 7,
        'djn': 6, 'djulete': 7, 'djun': 6, 'fev': 2, 'fevrî': 2, 'may': 5, 'mås': 3, 'måss': 3, 'nôv': 11,
        'nôvimbe': 11, 'oct': 10, 'octôbe': 10, 'set': 9, 'setimbe': 9,
    },
    'wae': {
        'abr': 4, 'abrille': 4, 'brá': 6, 'bráčet': 6, 'chr': 12, 'chrištmánet': 12, 'hei': 7, 'heiwet': 7,
        'herbštmánet': 9, 'hor': 2, 'hornig': 2, 'jenner': 1, 'mei': 5, 'meije': 5, 'mär': 3, 'märze': 3,
        'wintermánet': 11, 'wím': 10, 'wímánet': 10, 'öig': 8, 'öigšte': 8,
    },
    'wal': {
        'ማርች': 3, 'ሴፕቴ': 9, 'ሴፕቴምበር': 9, 'ኖቬም': 11, 'ኖቬምበር': 11, 'ኤፕረ': 4, 'ኤፕረል': 4, 'ኦክተ': 10, 'ኦክተውበር': 10, 'ኦገስ': 8,
        'ኦገስት': 8, 'ዲሴም': 12, 'ዲሴምበር': 12, 'ጁላይ': 7, 'ጃንዩ': 1, 'ጃንዩወሪ': 1, 'ፌብሩ': 2, 'ፌብሩወሪ': 2,
    },
    'wo': {
        'awr': 4, 'awril': 4, 'des': 12, 'desaambar': 12, 'fee': 2, 'mar': 3, 'mars': 3, 'now': 11, 'nowaambar': 11,
        'okt': 10, 'oktoobar': 10, 'san': 1, 'sep': 9, 'septaambar': 9, 'sul': 7, 'sulet': 7, 'suw': 6, 'suwen': 6,
        'uut': 8,
    },
    'xh': {
        'can': 5, 'dwa': 10, 'eyedwarha': 10, 'eyekhala': 7, 'eyenkanga': 11, 'eyesilimela': 6, 'eyethupa': 8,
        'eyokwindla': 3, 'eyomdumba': 2, 'eyomnga': 12, 'eyomqungu': 1, 'eyomsintsi': 9, 'kha': 7, 'mdu': 2, 'mng': 12,
        'mqu': 1, 'nka': 11, 'sil': 6, 'thu': 8, 'ucanzibe': 5, 'utshazimpuzi': 4,
    },
    'yi': {
        'אַפּר': 4, 'אַפּריל': 4, 'אָקט': 10, 'אויגוסט': 8, 'אקטאבער': 10, 'אױג': 8, 'דעצ': 12, 'דעצעמבער': 12,
        'יאַנ': 1, 'יאַנואַר': 1, 'יול': 7, 'יולי': 7, 'יונ': 6, 'יוני': 6, 'מאַר': 3, 'מיי': 5, 'מערץ': 3, 'נאָװ': 11,
        'נאוועמבער': 11, 'סעפּ': 9, 'סעפּטעמבער': 9, 'פֿעב': 2, 'פֿעברואַר': 2,
    },
    'yo': {
        'agẹmọ': 7, 'bélú': 11, 'owewe': 9, 'èrèlè': 2, 'ìgbé': 4, 'ògún': 8, 'òkúdu': 6, 'ṣẹ́rẹ́': 1, 'ẹrẹ̀nà': 3,
        'ẹ̀bibi': 5, 'ọ̀pẹ̀': 12, 'ọ̀wàrà': 10,
    },
    'yuw': {
        'diksemba': 12, 'dis': 12, 'epr': 4, 'epril': 4, 'feb': 2, 'febuari': 2, 'jenuari': 1, 'jul': 7, 'julai': 7,
        'jun': 6, 'mas': 3, 'mei': 5, 'nöw': 11, 'nöwemba': 11, 'sep': 9, 'septemba': 9, 'ögu': 8, 'ögus': 8, 'ökt': 10,
        'öktoba': 10,
    },
    'zu': {
        'aga': 8, 'agasti': 8, 'dis': 12, 'disemba': 12, 'eph': 4, 'ephreli': 4, 'feb': 2, 'februwari': 2,
        'januwari': 1, 'jul': 7, 'julayi': 7, 'jun': 6, 'juni': 6, 'mas': 3, 'mashi': 3, 'mey': 5, 'meyi': 5, 'nov': 11,
        'novemba': 11, 'okt': 10, 'okthoba': 10, 'sep': 9, 'septhemba': 9,
    },
}
# names that are months of other languages: no month
LEFT_OUT = [
    'chi', 'cte', 'her', 'here', 'jan', 'jen', 'jol', 'kan', 'kas', 'kho', 'kor', 'kun', 'kwe', 'kwi', 'lam', 'lip',
    'lis', 'listopad', 'listopada', 'lwe', 'maa', 'mae', 'maj', 'mat', 'mati', 'maw', 'mor', 'msi', 'mud', 'nhl', 'nip',
    'out', 'pha', 'phe', 'ruj', 'rujan', 'sad', 'sak', 'see', 'sie', 'srp', 'stu', 'sun', 'tet', 'tlh', 'tsh', 'win',
    'yan',
]
